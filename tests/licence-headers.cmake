# SPDX-FileCopyrightText: 2026 comterm developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails, naming them, when source files do not say their licence in their
# first lines. Run as: cmake -DSOURCE_DIR=<top of the sources> -P <this file>
# Build folders may lie anywhere in the top folder, so only the folders that
# hold sources are searched.
set(patterns CMakeLists.txt main.cpp scripts/* .ci/*)
foreach(folder text line serial widgets receive plot watch transfer port terminal tests bench fuzz)
    list(APPEND patterns ${folder}/*.cpp ${folder}/*.h ${folder}/*.c ${folder}/*.cmake ${folder}/*.py
         ${folder}/CMakeLists.txt)
endforeach()
list(TRANSFORM patterns PREPEND ${SOURCE_DIR}/)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${patterns})
set(unlicensed)
foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} opening LIMIT_COUNT 4)
    if(NOT opening MATCHES "SPDX-License-Identifier: GPL-3.0-or-later")
        list(APPEND unlicensed ${source})
    endif()
endforeach()
if(unlicensed)
    list(JOIN unlicensed "\n  " names)
    message(FATAL_ERROR "no SPDX licence line in:\n  ${names}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files carry their licence")
