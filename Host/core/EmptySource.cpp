// {"kind": "empty", "count": N}: N input sets without messages, for tools that generate data.
#include "HostError.h"
#include "InputSource.h"

namespace TlPryx {
namespace {

constexpr int64_t kMaxCount = 1000000;

class EmptySource : public InputSource {
public:
  explicit EmptySource(int64_t count) : count_(count), left_(count) {}
  bool Next(std::vector<Tl::Object>& messages) override {
    messages.clear();
    // left_ counts down from count, so Next yields exactly count empty sets.
    if (left_ == 0) return false;
    --left_;
    return true;
  }
  double ShareRead() const override {
    // Count 4 after one set: (4 - 3) / 4 = 0.25; zero sets count as all read.
    return count_ == 0 ? 1.0 : static_cast<double>(count_ - left_) / static_cast<double>(count_);
  }

private:
  int64_t count_;
  int64_t left_;
};

} // namespace

std::unique_ptr<InputSource> MakeEmptySource(const Json& spec, const SourceContext& context) {
  CheckSourceMembers(spec, {"kind", "count"}, context);
  const Json& count = RequireSourceMember(spec, "count", context);
  // is_number_integer is tested first so get<int64_t> reads only integers; 0 is allowed and gives
  // a source that ends at once.
  if (!count.is_number_integer() || count.get<int64_t>() < 0 || count.get<int64_t>() > kMaxCount)
    throw HostError(context.where + ": \"count\" must be a whole number from 0 to " + std::to_string(kMaxCount));
  return std::make_unique<EmptySource>(count.get<int64_t>());
}

} // namespace TlPryx
