# Which folder may include which. platform/ is the engine and knows nothing of
# the game; the game reaches libraries only through platform/. Run by ctest:
#   cmake -DSOURCE_DIR=<repo> -P tools/checks/layering.cmake
cmake_minimum_required(VERSION 3.25)

set(problems "")

function(check_folder folder forbidden_regex why)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.hpp" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            if(line MATCHES "${forbidden_regex}")
                file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
                string(STRIP "${line}" line)
                set(problems "${problems}\n  ${rel}: ${line} (${why})" PARENT_SCOPE)
            endif()
        endforeach()
    endforeach()
endfunction()

# The engine includes only itself and outside libraries.
check_folder(platform "[\"<](board|session|pieces|menus|payments|ads|content|app|tests)/"
             "the engine layer may not include game code")
# Game code reaches SDL, curl and SQLite through platform/ only, and never content, app or tests.
foreach(game board session pieces menus payments ads)
    if(IS_DIRECTORY "${SOURCE_DIR}/${game}")
        check_folder(${game} "[\"<](content|app|tests)/|<SDL|<curl/|<sqlite3"
                     "game code may include only platform/ and game folders")
    endif()
endforeach()
check_folder(content "[\"<](app|tests)/|<SDL|<curl/|<sqlite3" "content builds on the game and platform/ only")

if(problems)
    message(FATAL_ERROR "include rules broken:${problems}")
endif()
message(STATUS "include rules hold")
