#include "CommandLine.h"

int main(int argc, char** argv) { return TlZykUtil::TlZykUtil_Main(argc, argv); }
