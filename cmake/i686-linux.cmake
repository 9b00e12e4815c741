# Toolchain for a 32-bit x86 build on a 64-bit Debian machine, with its multilib packages
# (g++-multilib): the same compiler, told -m32.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
# The programs built run here as they are.
set(CMAKE_CROSSCOMPILING_EMULATOR "")
# GoogleTest, built from its packaged sources, is a C and C++ project.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_C_FLAGS_INIT -m32)
