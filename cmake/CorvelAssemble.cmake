# Assembling 65C02 programs with ca65/ld65 at build time.
#
#   corvel_assemble(<target> OUTPUT <file> SOURCES <file.s>...
#                   [RAM_IMAGE START <address>] [LOAD_ADDRESS START <address>] [ROM_IMAGE]
#                   [CONFIG <file.cfg>]
#                   [INCLUDES <folder>...] [LABELS <file>] [DEBUG_INFO <file>] [DEPENDS <file>...])
#
# Builds <file> from the sources as target <target>. RAM_IMAGE makes a RAM image file (the 4-byte
# header of start address and length, then the bytes) whose code starts at START; LOAD_ADDRESS makes
# a program file with a 2-byte load-address header instead (a .prg); ROM_IMAGE makes a
# 32 KB firmware image for 0x8000 with a "VECTORS" segment at 0xFFFA; CONFIG names an ld65
# configuration of your own instead. LABELS writes ld65's label file (-Ln) too, DEBUG_INFO its debug
# information (--dbgfile).
find_program(CORVEL_CA65 ca65 REQUIRED DOC "The cc65 suite's 6502 assembler")
find_program(CORVEL_LD65 ld65 REQUIRED DOC "The cc65 suite's linker")
set(CORVEL_ASSEMBLE_DIR ${CMAKE_CURRENT_LIST_DIR}/ld65)

function(corvel_assemble target)
  cmake_parse_arguments(ARG "RAM_IMAGE;LOAD_ADDRESS;ROM_IMAGE" "OUTPUT;CONFIG;START;LABELS;DEBUG_INFO" "SOURCES;INCLUDES;DEPENDS" ${ARGN})
  if(NOT ARG_OUTPUT OR NOT ARG_SOURCES)
    message(FATAL_ERROR "corvel_assemble(${target}): OUTPUT and SOURCES are required")
  endif()
  set(sources ${ARG_SOURCES})
  set(link_options "")
  if(ARG_RAM_IMAGE OR ARG_LOAD_ADDRESS)
    if(NOT ARG_START)
      message(FATAL_ERROR "corvel_assemble(${target}): RAM_IMAGE and LOAD_ADDRESS need START")
    endif()
    if(ARG_RAM_IMAGE)
      set(config ${CORVEL_ASSEMBLE_DIR}/ram_image.cfg)
      list(APPEND sources ${CORVEL_ASSEMBLE_DIR}/ram_header.s)
    else()
      set(config ${CORVEL_ASSEMBLE_DIR}/load_address.cfg)
      list(APPEND sources ${CORVEL_ASSEMBLE_DIR}/load_address.s)
    endif()
    list(APPEND link_options -S ${ARG_START})
  elseif(ARG_ROM_IMAGE)
    set(config ${CORVEL_ASSEMBLE_DIR}/rom_image.cfg)
  elseif(ARG_CONFIG)
    get_filename_component(config ${ARG_CONFIG} ABSOLUTE)
  else()
    message(FATAL_ERROR "corvel_assemble(${target}): give RAM_IMAGE, LOAD_ADDRESS, ROM_IMAGE or CONFIG")
  endif()

  set(include_options "")
  foreach(folder ${ARG_INCLUDES})
    get_filename_component(folder ${folder} ABSOLUTE)
    list(APPEND include_options -I ${folder})
  endforeach()

  set(objects "")
  foreach(source ${sources})
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME_WE)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir/${stem}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir
      COMMAND ${CORVEL_CA65} --cpu 65C02 -g ${include_options} -o ${object} ${source}
      DEPENDS ${source} ${ARG_DEPENDS}
      COMMENT "Assembling ${stem}.s for ${target}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()

  if(ARG_LABELS)
    list(APPEND link_options -Ln ${ARG_LABELS})
  endif()
  if(ARG_DEBUG_INFO)
    list(APPEND link_options --dbgfile ${ARG_DEBUG_INFO})
  endif()
  get_filename_component(output_dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT} ${ARG_LABELS} ${ARG_DEBUG_INFO}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${CORVEL_LD65} -C ${config} ${link_options} -o ${ARG_OUTPUT} ${objects}
    DEPENDS ${objects} ${config}
    COMMENT "Linking ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
