// Lays out the injector's sample: the program installed as users have it, a firmware container in
// the default stock folder, a tool package made from a built tool library, and the configuration.
//   zykMakeSample <out folder> <tool library> <TlZykUtil program> <its unpacker "tar">
#include <ZykFixtures.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: zykMakeSample <out folder> <tool library> <TlZykUtil program> <tar program>\n";
    return 1;
  }
  try {
    // Absolute in the system's own form: the configuration names the package by its full path.
    const fs::path out = fs::absolute(fs::path(argv[1])).make_preferred();
    const fs::path library = argv[2];
    const fs::path app = out / "TlAddOn";
    fs::create_directories(app);
    fs::create_directories(out / "pkg");
    fs::create_directories(out / "packages");
    // Named as built ("TlZykUtil.exe" on Windows). Removed first: MinGW's copy_file does not
    // overwrite an existing file.
    for (const auto& [program, name] : {std::pair{fs::path(argv[3]), "TlZykUtil"}, std::pair{fs::path(argv[4]), "tar"}}) {
      const fs::path target = app / (name + program.extension().string());
      fs::remove(target);
      fs::copy_file(program, target);
    }

    const std::string script = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Script>\n"
                               "  <Version value=\"14.2.3\" />\n"
                               "  <File name=\"/boot/kernel\" source=\"data/kernel\">\n    <Or>\n"
                               "      <Eq property=\"Controller\" value=\"Vaskel\" />\n"
                               "      <Eq property=\"Controller\" value=\"Orimb\" />\n    </Or>\n  </File>\n"
                               "</Script>\n";
    ZykFixtures::WriteFirmware((out / "pkg" / "14.2.3-sample.dat").string(), script,
                               {{"data/kernel", "sample kernel image"}});

    std::string name = library.stem().string(); // the package is named after the tool: "libX.so" gives "X"
    if (name.rfind("lib", 0) == 0) name.erase(0, 3);
    // The platform that runs the library: a Windows DLL goes into a host folder's program folder, a
    // shared object into the sensors' firmware. On Linux this is this machine's build of the library,
    // standing in for the sensors' armhf one (the ARM build makes those packages).
    const bool windows = library.extension() == ".dll";
    const std::string platform = windows ? "<Platform name=\"win\">" : "<Platform name=\"linux_arm7\">";
    const std::string destination = windows ? "bin/win64/" + library.filename().string() : "";
    const std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage>\n"
                                 "  <BeVersion>*</BeVersion>\n  <ZykApp name=\"" +
                                 name +
                                 "\">\n"
                                 "    " + platform + "\n"
                                 "      <File type=\"ZykApp\" version=\"1.0.0.0\"><Source>lib/" +
                                 library.filename().string() + "</Source><Destination>" + destination +
                                 "</Destination></File>\n"
                                 "    </Platform>\n  </ZykApp>\n</ZykAppPackage>\n";
    const std::string package = (out / "packages" / (name + ".tar")).make_preferred().string();
    ZykFixtures::WriteTar(package, {{"zyk_manifest.xml", manifest},
                                    {"lib/" + library.filename().string(), ZykFixtures::ReadFile(library.string())}});

    ZykFixtures::WriteFile((app / "update_config.xml").string(),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UpdatePackageConfig><OutputPrefix>Demo"
                           "</OutputPrefix><ZykPkgsToLoad><ZykPkg>" +
                               package + "</ZykPkg></ZykPkgsToLoad></UpdatePackageConfig>");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "zykMakeSample: " << e.what() << "\n";
    return 1;
  }
}
