/*
 * Builds the harness that drives the dialog over the fakes in a temporary folder, plus the
 * fixtures the tests feed it: tar packages, package and unified manifests, and hand-made tar
 * members and pax records. The constructor creates the folder, places a file under the injector's
 * name there and initializes the dialog; the destructor drops the dialog before deleting the
 * folder. FakeInjector stands in for the injector's two modes by writing the files the dialog
 * later looks for, and is installed on the runner through InjectorWrites or LoadFirmware.
 * LoadFirmware queues a picker answer, clicks load and runs the queued job so its completion
 * reaches the dialog.
 */
#include "ManagerFakes.h"

#include <ZykFixtures.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <zApi/zSystemPath.h>

namespace TlAddOnTests {

namespace fs = std::filesystem;

ManagerHarness::ManagerHarness() : folder(ZykFixtures::MakeTempFolder("tladdon")) {
  // The injector file only has to exist for the dialog's checks; FakeRunner answers every start
  // through onRun, so these contents are never run by the tests.
  ZykFixtures::WriteFile(folder + "/" + CBoxwrightDlg::kInjectorName, "#!/bin/false\n");
  dlg = std::make_unique<CBoxwrightDlg>(ManagerPorts{view, pickers, boxes, runner, clock, executor},
                                        ManagerEnvironment{folder, folder + "/Default.ini"});
  // Writes the first log row, "Program Ready", at the fixed clock's time.
  dlg->OnInitDialog();
}

ManagerHarness::~ManagerHarness() {
  // The dialog goes first, while the folder it points at still exists; the error_code overload
  // keeps a failed removal from throwing out of the destructor.
  dlg.reset();
  std::error_code ec;
  fs::remove_all(zApi::SystemPath(folder), ec);
}

std::vector<std::string> ManagerHarness::LogTexts() const {
  std::vector<std::string> texts;
  for (const LogItem& item : dlg->Log()) texts.push_back(item.col[kLogText]);
  return texts;
}

bool ManagerHarness::Logged(const std::string& text) const {
  const auto texts = LogTexts();
  // Exact, whole-text match: a row that merely contains `text` does not count.
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string ManagerHarness::Package(const std::string& fileName, const std::string& manifest) {
  fs::create_directories(zApi::SystemPath(folder + "/packages"));
  const std::string path = folder + "/packages/" + fileName;
  // PackageManifest's default File element names lib/libTool.so, so the archive carries that
  // member beside the manifest.
  ZykFixtures::WriteTar(path, {{"zyk_manifest.xml", manifest}, {"lib/libTool.so", "library bytes"}});
  return path;
}

std::function<ProcessResult(const std::vector<std::string>&)> FakeInjector(const std::string& uniMani, int exitCode) {
  return [uniMani, exitCode](const std::vector<std::string>& argv) {
    // Manifest mode: argv is injector, "--manifest", path, so the unified manifest goes to
    // argv[2].
    if (argv.size() > 2 && argv[1] == "--manifest") ZykFixtures::WriteFile(argv[2], uniMani);
    if (argv.size() > 2 && argv[1] == "--config") {
      pugi::xml_document config;
      const fs::path injector = zApi::SystemPath(argv[0]);
      // Configuration mode: argv[2] is resolved against the injector's folder, as the dialog
      // passes the bare name "update_config.xml"; a file that fails to load writes nothing but
      // still ends with exitCode.
      if (config.load_file((injector.parent_path() / zApi::SystemPath(argv[2])).c_str())) {
        const pugi::xml_node root = config.child("UpdatePackageConfig");
        const fs::path stock = zApi::SystemPath(root.child("StockPackages").child("StockPackage").text().get());
        const std::string prefix = root.child("OutputPrefix").text().get();
        // A stock folder gets a package list; a stock file gets "<prefix>-<name>" beside it, e.g.
        // NewCustom and 14.2.3-base.dat give NewCustom-14.2.3-base.dat holding "new". An empty
        // StockPackage writes nothing.
        if (fs::is_directory(stock))
          ZykFixtures::WriteFile(zApi::PathText(stock / "zykPackages.xml"), "<ZykAppPackage/>");
        else if (!stock.empty())
          ZykFixtures::WriteFile(zApi::PathText(stock.parent_path() / zApi::SystemPath(prefix + "-" + zApi::PathText(stock.filename()))), "new");
      }
    }
    return Exited(exitCode);
  };
}

// Replaces any earlier answer; every later start, of either mode, goes through it.
void ManagerHarness::InjectorWrites(const std::string& uniMani, int exitCode) { runner.onRun = FakeInjector(uniMani, exitCode); }

void ManagerHarness::LoadFirmware(const std::string& uniMani) {
  const std::string firmware = folder + "/fw/14.2.3-base.dat";
  fs::create_directories(zApi::SystemPath(folder + "/fw"));
  ZykFixtures::WriteFile(firmware, "container");
  InjectorWrites(uniMani);
  // Queued before the click, which takes it from the file picker.
  pickers.files.push_back({firmware});
  dlg->OnBnClickedLoadSource();
  // Runs the load's job and then its completion, so the rows are in place on return.
  executor.RunAll();
}

std::string PackageManifest(const std::string& beVersion, const std::string& name, const std::string& files) {
  std::string xml = "<?xml version=\"1.0\"?><ZykAppPackage>";
  // An empty beVersion leaves out the element, giving a package with no version; name and files
  // are inserted unescaped.
  if (!beVersion.empty()) xml += "<BeVersion>" + beVersion + "</BeVersion>";
  xml += "<ZykApp name=\"" + name + "\"><Platform name=\"linux_arm7\">" +
         (files.empty() ? std::string("<File type=\"ZykApp\"><Source>lib/libTool.so</Source><Destination/></File>")
                        : files) +
         "</Platform></ZykApp></ZykAppPackage>";
  return xml;
}

std::string UnifiedManifest(const std::string& beVersion, const std::vector<std::string>& tools) {
  // Platform is a sibling of the ZykApp elements here, while PackageManifest wraps the files in
  // it; each tool T gets libT.so installed to /usr/lib.
  std::string xml = "<ZykAppPackage><BeVersion>" + beVersion + "</BeVersion><Platform>linux_arm7</Platform>";
  for (const std::string& tool : tools)
    xml += "<ZykApp name=\"" + tool + "\"><File type=\"ZykApp\"><Source>lib" + tool +
           ".so</Source><Destination>/usr/lib</Destination></File></ZykApp>";
  return xml + "</ZykAppPackage>";
}

std::string TarMember(const std::string& name, const std::string& data, char typeflag, const std::string& sizeField) {
  std::string block(512, '\0');
  const auto put = [&](size_t at, const std::string& text) { block.replace(at, text.size(), text); };
  // Names longer than 100 bytes are cut to the name field.
  put(0, name.substr(0, 100));
  put(100, "0000644");
  put(108, "0001750");
  put(116, "0001750");
  char number[32];
  // Eleven octal digits, e.g. 700 bytes give 00000001274; the twelfth byte of the field stays NUL.
  std::snprintf(number, sizeof number, "%011llo", static_cast<unsigned long long>(data.size()));
  // A given sizeField replaces the octal length, so tests can write base-256 or unreadable sizes.
  put(124, sizeField.empty() ? std::string(number) : sizeField.substr(0, 12));
  put(136, "14707170501");
  block[156] = typeflag;
  // The ustar magic with its NUL and version "00", eight bytes in all.
  put(257, std::string("ustar\0" "00", 8));
  // The checksum field counts as eight spaces (8 × 32 = 256), so the sum skips bytes 148 to 155;
  // each byte is added as a signed char.
  long sum = 256;
  for (size_t i = 0; i < 512; ++i)
    if (i < 148 || i >= 156) sum += static_cast<signed char>(block[i]);
  std::snprintf(number, sizeof number, "%06lo", static_cast<unsigned long>(sum));
  // Six octal digits, then NUL and space, fill the eight-byte checksum field.
  put(148, std::string(number) + std::string("\0 ", 2));
  // Data is padded with zeros to a whole block: 700 bytes get 324, 512 bytes get none.
  return block + data + std::string((512 - data.size() % 512) % 512, '\0');
}

std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  // The length counts its own digits, so it is searched upward: body " mtime=1700000000.5\n" has
  // 20 bytes, 21 gives 2 + 20 = 22, and 22 then matches.
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

// Two 512-byte zero blocks.
std::string TarEnd() { return std::string(1024, '\0'); }

} // namespace TlAddOnTests
