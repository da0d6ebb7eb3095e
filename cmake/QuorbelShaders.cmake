# quorbel_shader_library(<target> DIRECTORY <dir> [INCLUDE_DIRS <dirs...>])
#
# Compiles every GLSL file below <dir> (one function per file, named after the file: vertex_basic.vert,
# fragment_texture_mask.frag, kernel_fill.comp) to SPIR-V with glslangValidator, embeds the SPIR-V into a
# generated source with a name -> SPIR-V table, and links it whole into <target>, so that
# Device::makeDefaultLibrary() finds every function by name. The repository root is always an include
# directory (#include "platform/gpu/shaders/bindings.glsl"); sources need
# #extension GL_GOOGLE_include_directive : require to include. Fragment shaders are also compiled once per
# way of reading the destination colour (shaders/destination.glsl); variants equal to the plain one are
# dropped.
find_program(QUORBEL_GLSLANG_VALIDATOR glslangValidator REQUIRED)
set(QUORBEL_SHADER_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QuorbelShaderEmbed.cmake)

function(quorbel_shader_library target)
  cmake_parse_arguments(ARG "" "DIRECTORY" "INCLUDE_DIRS" ${ARGN})
  if(NOT ARG_DIRECTORY)
    message(FATAL_ERROR "quorbel_shader_library(${target}) needs DIRECTORY")
  endif()
  get_filename_component(dir ${ARG_DIRECTORY} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.vert ${dir}/*.frag ${dir}/*.comp)
  list(SORT sources)

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_shaders)
  file(MAKE_DIRECTORY ${out_dir})
  set(include_flags -I${CMAKE_SOURCE_DIR})
  foreach(inc ${ARG_INCLUDE_DIRS})
    get_filename_component(inc_abs ${inc} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_flags -I${inc_abs})
  endforeach()

  set(manifest "")
  set(outputs "")
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WLE)
    get_filename_component(ext ${src} LAST_EXT)
    if(ext STREQUAL ".vert")
      set(stage vertex)
      set(stage_define QV_STAGE_VERTEX)
      set(variants base)
    elseif(ext STREQUAL ".frag")
      set(stage fragment)
      set(stage_define QV_STAGE_FRAGMENT)
      set(variants base destination_input destination_input_ms destination_texture destination_texture_ms)
    else()
      set(stage kernel)
      set(stage_define QV_STAGE_COMPUTE)
      set(variants base)
    endif()
    foreach(variant ${variants})
      if(variant STREQUAL "base")
        set(spv ${out_dir}/${name}.spv)
        set(variant_flags "")
      else()
        set(spv ${out_dir}/${name}.${variant}.spv)
        string(TOUPPER "QV_${variant}" variant_define)
        set(variant_flags -D${variant_define}=1)
      endif()
      add_custom_command(
        OUTPUT ${spv}
        COMMAND ${QUORBEL_GLSLANG_VALIDATOR} -V --target-env vulkan1.3 --quiet ${include_flags}
                -D${stage_define}=1 ${variant_flags} -o ${spv} --depfile ${spv}.d ${src}
        DEPENDS ${src}
        DEPFILE ${spv}.d
        COMMENT "GLSL ${name} (${variant})"
        VERBATIM)
      list(APPEND outputs ${spv})
      string(APPEND manifest "${name}|${variant}|${stage}|${spv}\n")
    endforeach()
  endforeach()

  set(manifest_file ${out_dir}/manifest.txt)
  file(GENERATE OUTPUT ${manifest_file} CONTENT "${manifest}")
  string(MAKE_C_IDENTIFIER "${target}" symbol)
  set(generated ${out_dir}/${target}_shaders.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DOUTPUT=${generated} -DSYMBOL=${symbol}
            -P ${QUORBEL_SHADER_EMBED_SCRIPT}
    DEPENDS ${outputs} ${manifest_file} ${QUORBEL_SHADER_EMBED_SCRIPT}
    COMMENT "Embedding shader library of ${target}"
    VERBATIM)

  set(lib ${target}_shaders)
  add_library(${lib} STATIC ${generated})
  target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_features(${lib} PRIVATE cxx_std_20)
  target_link_libraries(${lib} PRIVATE quorbel_gpu)
  # Nothing references the registration objects by name, so they are linked whole.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  else()
    target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endif()
endfunction()
