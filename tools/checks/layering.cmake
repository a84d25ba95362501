# Which folder may include which. The layers stand in one order, each built
# alone on the ones below it (docs/engine.md):
#   platform <- board <- pieces <- session <- menus <- payments, ads <- content <- sim <- app
# A file may include its own folder and the folders below its own, never one
# above or beside it (payments and ads stand side by side). platform/sdl/ is the
# real window: only app/ and platform/sdl/ itself include it. The game reaches
# SDL, curl and SQLite through platform/ only. tests/ may include everything.
# Run by ctest:
#   cmake -DSOURCE_DIR=<repo> -P tools/checks/layering.cmake
#   cmake -DSELF_TEST=ON -DWORK_DIR=<scratch folder> -P tools/checks/layering.cmake
cmake_minimum_required(VERSION 3.25)

set(LAYERS platform board pieces session menus payments ads content sim app)
set(RANK_platform 0)
set(RANK_board 1)
set(RANK_pieces 2)
set(RANK_session 3)
set(RANK_menus 4)
set(RANK_payments 5)
set(RANK_ads 5)
set(RANK_content 6)
set(RANK_sim 7)
set(RANK_app 8)
# Folders outside the layers that a layer may include: the tools the app starts.
set(ALSO_app tools)

# Appends to `out` (in the caller) one line per broken rule in the tree at `root`.
function(check_tree root out)
    set(problems "")
    foreach(layer IN LISTS LAYERS)
        file(GLOB_RECURSE files "${root}/${layer}/*.hpp" "${root}/${layer}/*.cpp")
        foreach(file IN LISTS files)
            file(RELATIVE_PATH rel "${root}" "${file}")
            file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
            foreach(line IN LISTS lines)
                string(STRIP "${line}" line)
                set(why "")
                if(line MATCHES "[\"<]platform/sdl/")
                    if(NOT rel MATCHES "^(app|platform/sdl)/")
                        set(why "only app/ and platform/sdl/ include the real window")
                    endif()
                elseif(line MATCHES "[\"<]([A-Za-z_]+)/")
                    set(target "${CMAKE_MATCH_1}")
                    if(DEFINED RANK_${target})
                        if(NOT target STREQUAL layer AND NOT RANK_${target} LESS RANK_${layer})
                            set(why "${layer}/ may include only the layers below it, and ${target}/ is not one")
                        endif()
                    elseif(target STREQUAL "tests" OR target STREQUAL "tools")
                        if(NOT target IN_LIST ALSO_${layer})
                            set(why "${layer}/ may not include ${target}/")
                        endif()
                    endif()
                endif()
                if(NOT why AND RANK_${layer} GREATER 0 AND RANK_${layer} LESS 7
                   AND line MATCHES "<SDL|<curl/|<sqlite3")
                    set(why "the game reaches SDL, curl and SQLite through platform/ only")
                endif()
                if(why)
                    string(APPEND problems "\n  ${rel}: ${line} (${why})")
                endif()
            endforeach()
        endforeach()
    endforeach()
    set(${out} "${problems}" PARENT_SCOPE)
endfunction()

# The check on small trees of one file each, so a rule that stops catching its
# case fails here: "file|include|expected" with expected pass or fail.
function(self_test)
    set(cases
        "board/Chip.cpp|#include \"session/SessionAssistant.hpp\"|fail"
        "board/Chip.cpp|#include \"pieces/Bombs.hpp\"|fail"
        "pieces/Bombs.cpp|#include \"menus/Shop.hpp\"|fail"
        "session/Limit.cpp|#include \"menus/UIServer.hpp\"|fail"
        "payments/Flow.cpp|#include \"ads/AdEvents.hpp\"|fail"
        "ads/AdEvents.cpp|#include \"payments/PaymentFlow.hpp\"|fail"
        "menus/Shop.cpp|#include \"content/GameScene.hpp\"|fail"
        "content/Audio.hpp|#include \"platform/sdl/SdlAudio.hpp\"|fail"
        "sim/Run.cpp|#include \"app/Window.hpp\"|fail"
        "platform/Scene.cpp|#include \"board/Chip.hpp\"|fail"
        "platform/Scene.cpp|#include \"platform/sdl/SdlBackend.hpp\"|fail"
        "session/Audio.cpp|#include <SDL2/SDL.h>|fail"
        "board/Save.cpp|#include <sqlite3.h>|fail"
        "menus/Shop.cpp|#include \"tests/common/Fixture.hpp\"|fail"
        "pieces/Bombs.cpp|#include \"board/Chip.hpp\"|pass"
        "session/Limit.cpp|#include \"pieces/Bombs.hpp\"|pass"
        "payments/Flow.cpp|#include \"menus/Shop.hpp\"|pass"
        "content/Scene.cpp|#include \"payments/PaymentFlow.hpp\"|pass"
        "app/Window.cpp|#include \"platform/sdl/SdlBackend.hpp\"|pass"
        "app/Main.cpp|#include \"tools/sandbox/PaymentSandbox.hpp\"|pass"
        "platform/sdl/SdlAudio.cpp|#include <SDL2/SDL.h>|pass"
        "board/Chip.cpp|#include \"board/Slot.hpp\"|pass")
    set(failures "")
    set(n 0)
    foreach(case IN LISTS cases)
        string(REPLACE "|" ";" parts "${case}")
        list(GET parts 0 path)
        list(GET parts 1 include)
        list(GET parts 2 expected)
        math(EXPR n "${n} + 1")
        set(root "${WORK_DIR}/case${n}")
        file(REMOVE_RECURSE "${root}")
        file(WRITE "${root}/${path}" "${include}\n")
        check_tree("${root}" found)
        if(found)
            set(got fail)
        else()
            set(got pass)
        endif()
        if(NOT got STREQUAL expected)
            string(APPEND failures "\n  ${path} with ${include}: expected ${expected}, got ${got}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${WORK_DIR}")
    if(failures)
        message(FATAL_ERROR "the include check misjudges:${failures}")
    endif()
    message(STATUS "the include check judges all ${n} cases right")
endfunction()

if(SELF_TEST)
    self_test()
    return()
endif()

check_tree("${SOURCE_DIR}" problems)
if(problems)
    message(FATAL_ERROR "include rules broken:${problems}")
endif()
message(STATUS "include rules hold")
