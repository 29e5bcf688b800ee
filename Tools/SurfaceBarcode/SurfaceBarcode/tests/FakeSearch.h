// A searcher whose answers the test scripts: per trial (counted by the search every trial starts
// with), which search succeeds with which text and zbar type.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "CodeSearch.h"

namespace BarcodeTest {

struct FakeAnswer {
  int search = 0; // 1 zbar, 2 DataMatrix, 3 dot DataMatrix, 4 dot QR, 5 zbar through a median; 0 none
  std::string text;
  int32_t symbolType = 0;
};

class FakeSearch : public Nd::Tools::CodeSearch {
public:
  std::function<FakeAnswer(int trial)> script;
  std::string trialStart = "1d"; // the search each trial begins with
  int trial = -1;
  std::vector<std::string> calls;
  std::vector<int32_t> codeTypes, timeouts;

  int Search1d(Nd::Vision::MatTemplatedz8u&, int32_t codeType, std::string& text, zArrayList, int32_t& type) override {
    Begin("1d");
    codeTypes.push_back(codeType);
    return Answer(1, text, &type);
  }
  int Search1dSmoothed(Nd::Vision::MatTemplatedz8u&, int32_t codeType, std::string& text, zArrayList,
                       int32_t& type) override {
    Begin("1dSmoothed");
    codeTypes.push_back(codeType);
    return Answer(5, text, &type);
  }
  int Search2d(Nd::Vision::MatTemplatedz8u&, int32_t timeout, std::string& text, zArrayList) override {
    Begin("2d");
    timeouts.push_back(timeout);
    return Answer(2, text, nullptr);
  }
  int Search2dDot(Nd::Vision::MatTemplatedz8u&, Nd::Vision::MatTemplatedz8u&, std::string& text, zArrayList) override {
    Begin("2dDot");
    return Answer(3, text, nullptr);
  }
  int SearchQRDot(Nd::Vision::MatTemplatedz8u&, std::string& text, zArrayList) override {
    Begin("qrDot");
    return Answer(4, text, nullptr);
  }
private:
  void Begin(const char* name) {
    if (trialStart == name) ++trial;
    calls.emplace_back(name);
  }
  int Answer(int search, std::string& text, int32_t* type) {
    const FakeAnswer a = script ? script(trial) : FakeAnswer{};
    if (a.search != search) return 0;
    text = a.text;
    if (type) *type = a.symbolType;
    return 1;
  }
};

} // namespace BarcodeTest
