#include "Output.h"

#include <iostream>

namespace TlZykUtil {

void Out(std::string_view line) { std::cout << line << std::endl; }
void Err(std::string_view line) { std::cerr << line << std::endl; }

} // namespace TlZykUtil
