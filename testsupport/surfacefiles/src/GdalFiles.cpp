#include <surfacefiles/SurfaceFiles.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace SurfaceFiles {

namespace {

int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool HaveGdal() {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':');)
    if (!dir.empty() && access((dir + "/gdal_translate").c_str(), X_OK) == 0) return true;
  return false;
}

void GdalGeoTiff(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<double>& values,
                 double cellSize, double xllCorner, double yllCorner, const std::string& outputType,
                 const std::vector<std::string>& creationOptions, std::optional<double> noData) {
  const std::filesystem::path grid = file.string() + ".asc";
  {
    std::ofstream out(grid);
    out << std::setprecision(17) << "ncols " << width << "\nnrows " << height << "\nxllcorner " << xllCorner
        << "\nyllcorner " << yllCorner << "\ncellsize " << cellSize << "\n";
    if (noData) out << "NODATA_value " << *noData << "\n";
    for (uint32_t r = 0; r < height; ++r) {
      for (uint32_t c = 0; c < width; ++c) out << (c ? " " : "") << values[r * width + c];
      out << "\n";
    }
  }
  std::vector<std::string> args{"gdal_translate", "-q", "-of", "GTiff", "-ot", outputType};
  for (const std::string& option : creationOptions) {
    args.push_back("-co");
    args.push_back(option);
  }
  args.push_back(grid.string());
  args.push_back(file.string());
  const int rc = Run(args);
  std::filesystem::remove(grid);
  if (rc != 0) throw std::runtime_error("gdal_translate failed (" + std::to_string(rc) + ") for " + file.string());
}

std::vector<GdalPixel> GdalPixels(const std::filesystem::path& file) {
  const std::filesystem::path xyz = file.string() + ".xyz";
  const int rc = Run({"gdal_translate", "-q", "-of", "XYZ", file.string(), xyz.string()});
  std::vector<GdalPixel> pixels;
  {
    std::ifstream in(xyz);
    for (GdalPixel p{}; in >> p.x >> p.y >> p.value;) pixels.push_back(p);
  }
  std::filesystem::remove(xyz);
  if (rc != 0) throw std::runtime_error("gdal_translate failed (" + std::to_string(rc) + ") for " + file.string());
  return pixels;
}

} // namespace SurfaceFiles
