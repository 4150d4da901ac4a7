# The release history, read from CHANGELOG.md at configure time. Its newest version must be the
# project's version, so one number set in project() is the one the program, the package, its
# changelog and the AppStream release list all tell. Sets:
#   CORVEL_RELEASE_DATE        the newest version's date, YYYY-MM-DD
#   CORVEL_APPSTREAM_RELEASES  the <release> elements of the AppStream metadata, newest first
#   CORVEL_DEBIAN_CHANGELOG    the file written with the history in the Debian changelog format,
#                              signed by CORVEL_PACKAGE_CONTACT (docs/ compresses and installs it)

# `text` with the characters XML gives a meaning escaped.
function(corvel_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The lines of `file` as a list. Semicolons and square brackets, which a CMake list would take for
# its own, stand as @SEMICOLON@, @OPEN@ and @CLOSE@ until corvel_restore_line puts them back.
string(ASCII 59 corvel_list_char_SEMICOLON)
string(ASCII 91 corvel_list_char_OPEN)
string(ASCII 93 corvel_list_char_CLOSE)
function(corvel_read_lines out file)
  file(READ "${file}" text)
  foreach(name SEMICOLON OPEN CLOSE)
    string(REPLACE "${corvel_list_char_${name}}" "@${name}@" text "${text}")
  endforeach()
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(corvel_restore_line out line)
  foreach(name SEMICOLON OPEN CLOSE)
    string(REPLACE "@${name}@" "${corvel_list_char_${name}}" line "${line}")
  endforeach()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# The date YEAR-MONTH-DAY as the Debian changelog writes it: "Sat, 02 Jan 2027 12:00:00 +0000".
function(corvel_changelog_date out year month day)
  math(EXPR m "${month}")
  math(EXPR d "${day}")
  math(EXPR y "${year}")
  # Day of the week by Sakamoto's method, 0 for Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${m} - 1")
  list(GET offsets ${index} offset)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

set(changelog_file ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_file})
corvel_read_lines(changelog_lines ${changelog_file})

set(CORVEL_APPSTREAM_RELEASES "")
set(debian_changelog "")
set(newest_version "")
set(version "")     # the version being read
set(item "")        # the item being read, its lines joined
set(line_number 0)

# Closes the item being read: into the release's AppStream list (its Debian lines are written as
# they are read).
macro(corvel_close_item)
  if(NOT item STREQUAL "")
    string(REPLACE "`" "" plain "${item}")
    corvel_restore_line(plain "${plain}")
    corvel_xml_escape(plain "${plain}")
    string(APPEND CORVEL_APPSTREAM_RELEASES "          <li>${plain}</li>\n")
    set(item "")
  endif()
endmacro()

macro(corvel_close_version)
  corvel_close_item()
  if(NOT version STREQUAL "")
    string(APPEND CORVEL_APPSTREAM_RELEASES "        </ul>\n      </description>\n    </release>\n")
    string(APPEND debian_changelog "\n -- ${CORVEL_PACKAGE_CONTACT}  ${version_date}\n")
  endif()
endmacro()

foreach(line IN LISTS changelog_lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    corvel_close_version()
    set(version ${CMAKE_MATCH_1})
    set(date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
    corvel_changelog_date(version_date ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    if(newest_version STREQUAL "")
      set(newest_version ${version})
      set(CORVEL_RELEASE_DATE ${date})
    endif()
    string(APPEND CORVEL_APPSTREAM_RELEASES
           "    <release version=\"${version}\" date=\"${date}\">\n      <description>\n        <ul>\n")
    if(NOT debian_changelog STREQUAL "")
      string(APPEND debian_changelog "\n")
    endif()
    string(APPEND debian_changelog "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
  elseif(version STREQUAL "")
    # The title and the introduction before the first version.
  elseif(line MATCHES "^- (.+)$")
    corvel_close_item()
    set(item "${CMAKE_MATCH_1}")
    corvel_restore_line(text "${CMAKE_MATCH_1}")
    string(APPEND debian_changelog "  * ${text}\n")
  elseif(line MATCHES "^  ([^ ].*)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
    corvel_restore_line(text "${CMAKE_MATCH_1}")
    string(APPEND debian_changelog "    ${text}\n")
  elseif(line STREQUAL "")
    corvel_close_item()
  else()
    corvel_restore_line(text "${line}")
    message(FATAL_ERROR "CHANGELOG.md:${line_number}: not a version heading, an item or its continuation: ${text}")
  endif()
  corvel_restore_line(text "${line}")
  string(LENGTH "${text}" length)
  if(length GREATER 78 AND NOT version STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md:${line_number}: longer than 78 characters")
  endif()
endforeach()
corvel_close_version()

if(NOT newest_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest version is '${newest_version}', the project's is "
                      "${PROJECT_VERSION}: add a section for ${PROJECT_VERSION} at its top")
endif()

# Replaced only when it changed, so a new configure run compresses it again only then.
set(CORVEL_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
file(WRITE ${CORVEL_DEBIAN_CHANGELOG}.new "${debian_changelog}")
file(COPY_FILE ${CORVEL_DEBIAN_CHANGELOG}.new ${CORVEL_DEBIAN_CHANGELOG} ONLY_IF_DIFFERENT)
file(REMOVE ${CORVEL_DEBIAN_CHANGELOG}.new)
