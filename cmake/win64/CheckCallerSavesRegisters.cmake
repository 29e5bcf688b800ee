# The caller in CallerSavesRegisters.cpp, compiled with the tree's flags, keeps its values where the
# calling convention says they survive a call (registers it saves itself), not in registers that its
# own copy of the callee happens to leave alone.
#   cmake -DASM=<the source compiled to assembly> -P CheckCallerSavesRegisters.cmake
file(READ "${ASM}" text)
string(REGEX MATCH "\n_Z24KeepsValuesAcrossTheCalliiii:.*\n[ \t]*ret" body "${text}")
if(NOT body)
  message(FATAL_ERROR "the caller's body was not found in ${ASM}")
endif()
string(REGEX MATCH "call[ \t]+_Z6ThriceIiET_S0_" call "${body}")
if(NOT call)
  message(FATAL_ERROR "the caller does not call the template's instantiation:\n${body}")
endif()
string(FIND "${body}" "push" push)
if(push EQUAL -1)
  message(FATAL_ERROR "the caller relies on the registers its copy of the callee leaves alone (-fipa-ra):\n${body}")
endif()
