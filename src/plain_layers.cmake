# The game's layers and what every host shares are plain C++: every header they include is the
# standard library's (or the composer's SIMD intrinsics and fmt), or one of the game's own. A POSIX,
# SDL or emscripten header there stops the build here, naming the file and the line.
#
#   cmake -DSOURCE_DIR=src -P src/plain_layers.cmake
#   cmake -DSOURCE_DIR=src -DSTAMP=file -P src/plain_layers.cmake   (the build's step: touches STAMP)

cmake_minimum_required(VERSION 3.20)

set(folders display core pictures dungeon battle records shell host/shared)

# The C++ standard library's headers (C++20), the C library's as the C++ library gives them.
set(standard
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
  condition_variable coroutine deque exception execution filesystem format forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list
  locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
  ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
  cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype)
# Besides: the composer's SIMD paths (compiler intrinsics) and the number formatting of fmt.
set(besides immintrin.h tmmintrin.h fmt/compile.h fmt/format.h)

set(findings "")
foreach(folder IN LISTS folders)
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(NOT header IN_LIST standard AND NOT header IN_LIST besides)
          string(APPEND findings "${source}: #include <${header}>: not a header of plain C++\n")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        # A quoted name that is no file of the game's would be found among the system's headers.
        if(NOT EXISTS ${SOURCE_DIR}/${CMAKE_MATCH_1})
          string(APPEND findings "${source}: #include \"${CMAKE_MATCH_1}\": not a file of the game\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(findings)
  message(FATAL_ERROR "The game's layers and host/shared include only the standard library "
                      "(a platform's code goes to its host's folder):\n${findings}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
