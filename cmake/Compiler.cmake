# Compiler settings of every target. There are no CPU-specific flags and no fast-math: the binary
# is copied between cluster nodes and its numbers are published.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wshadow -Wformat=2)
# Fused multiply-adds would round differently on the processors that have them.
add_compile_options(-ffp-contract=off)
# Keeps the paths of the build machine out of the binary.
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
# Assertions guard the preconditions of library calls, never a hot loop, so they stay on.
add_compile_options(-UNDEBUG)

if(TESSARY_WERROR)
    add_compile_options(-Werror)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION MATCHES "^12\\.")
    # GCC 12 reports overlapping copies inside std::string where there are none.
    add_compile_options(-Wno-restrict)
endif()

if(TESSARY_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=address,undefined)
endif()
