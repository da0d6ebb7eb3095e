# Shared helpers for Quorbel's targets.

# Compile options for our own code: strict warnings, and no fused multiply-add contraction,
# because the float results the app relies on assume separate multiply and add.
function(quorbel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -ffp-contract=off)
  target_compile_features(${target} PUBLIC cxx_std_20)
  get_target_property(type ${target} TYPE)
  if(QUORBEL_SANITIZE AND type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/SanitizerDriverPin.cpp)
  endif()
endfunction()

# quorbel_module(<name> [DEPS <targets...>] [PKG <pkg-config modules...>])
# One static library from every .cpp/.c below the current folder. Public headers sit beside the sources and
# are included by path from the repository root, e.g. #include "platform/foundation/RunLoop.h".
function(quorbel_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A folder that has only headers so far is an interface library, so its dependents link as usual.
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  quorbel_target_defaults(${name})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PKG)
    find_package(PkgConfig REQUIRED)
    foreach(pkg ${ARG_PKG})
      string(MAKE_C_IDENTIFIER "${pkg}" pkg_id)
      pkg_check_modules(PC_${pkg_id} REQUIRED IMPORTED_TARGET ${pkg})
      target_link_libraries(${name} PUBLIC PkgConfig::PC_${pkg_id})
    endforeach()
  endif()
endfunction()
