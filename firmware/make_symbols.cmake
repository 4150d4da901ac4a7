# Turns ld65's label file (-Ln: lines "al 00E000 .reset") into the simulator's symbol file: one
# "ADDR NAME" line per address, four hex digits, ascending, names of at most 12 characters.
# Cheap local labels (@name) and labels at address 0 are left out; where several labels share
# an address the first by name stays.
#   cmake -DLABELS=monitor.lbl -DSYMBOLS=corvel.sym -P make_symbols.cmake
file(STRINGS "${LABELS}" label_lines)
set(entries "")
foreach(line IN LISTS label_lines)
  if(line MATCHES "^al ([0-9A-Fa-f]+) \\.([A-Za-z_][A-Za-z0-9_]*)$")
    set(name "${CMAKE_MATCH_2}")
    math(EXPR value "0x${CMAKE_MATCH_1} & 0xFFFF")
    if(value EQUAL 0)
      continue()
    endif()
    math(EXPR value "${value} + 0x10000" OUTPUT_FORMAT HEXADECIMAL) # "0x1XXXX": four digits after
    string(SUBSTRING "${value}" 3 4 address)
    string(TOUPPER "${address}" address)
    string(SUBSTRING "${name}" 0 12 name)
    list(APPEND entries "${address} ${name}")
  endif()
endforeach()
list(SORT entries)
set(text "")
set(previous "")
foreach(entry IN LISTS entries)
  string(SUBSTRING "${entry}" 0 4 address)
  if(NOT address STREQUAL previous)
    string(APPEND text "${entry}\n")
    set(previous "${address}")
  endif()
endforeach()
file(WRITE "${SYMBOLS}" "${text}")
