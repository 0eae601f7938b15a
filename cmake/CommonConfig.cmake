# Flags shared by every target of the project.
add_library(orvandel_common INTERFACE)
target_compile_options(orvandel_common INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wno-missing-field-initializers)
if(ORVANDEL_WERROR)
  target_compile_options(orvandel_common INTERFACE -Werror)
endif()
target_compile_definitions(orvandel_common INTERFACE QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)

if(ORVANDEL_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVANDEL_LIBFUZZER needs clang (CC=clang CXX=clang++)")
  endif()
  # Every target gets the coverage instrumentation; the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVANDEL_ASAN AND ORVANDEL_TSAN)
  message(FATAL_ERROR "ORVANDEL_ASAN and ORVANDEL_TSAN cannot be combined")
endif()
if(ORVANDEL_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVANDEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Qt's headers are most of what a window's source costs to compile. A one-off build (the demo,
# the package) compiles the windows' sources in batches, so that each batch reads them once;
# the test builds leave this off, since a change to one file would recompile its whole batch.
# (Precompiled headers were tried too: precompiling QtWidgets cost more than it saved.)
function(orvandel_quick_build target)
  if(ORVANDEL_QUICK_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
