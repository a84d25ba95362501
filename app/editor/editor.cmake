# The level editor, `tessaroo edit FILE.json` (docs/editor.md): its library, its link into
# the game, and its tests. Included at the end of CMakeLists.txt, after every target.
file(GLOB EDITOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/editor/*.cpp)
add_library(editor STATIC ${EDITOR_SOURCES})
target_include_directories(editor PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(editor PUBLIC sim platform_sdl PRIVATE SDL2::SDL2 PkgConfig::IMGUI)
target_compile_definitions(editor PRIVATE TESSAROO_CONTENT_DIR="${TESSAROO_CONTENT_DIR}")

if(TARGET tessaroo)
  target_link_libraries(tessaroo PRIVATE editor)
endif()

if(TESSAROO_TESTS)
  file(GLOB EDITOR_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/editor/*.cpp)
  if(EDITOR_TEST_SOURCES AND TARGET test_common AND TARGET tessaroo)
    add_executable(test_editor ${EDITOR_TEST_SOURCES})
    target_link_libraries(test_editor PRIVATE editor test_common SDL2::SDL2 SDL2_image::SDL2_image GTest::gtest_main)
    # The difficulty panel runs `tessaroo simulate`, and its figures are checked against it.
    add_dependencies(test_editor tessaroo)
    target_compile_definitions(test_editor PRIVATE TESSAROO_PROGRAM="$<TARGET_FILE:tessaroo>")
    gtest_discover_tests(test_editor DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endif()
endif()

# The editor by itself: `tessaroo_editor_try FILE.json [LEVELS_DIR]` edits a level before the game's
# `edit` is wired; `--shots DIR` takes the pictures of docs/editor.md, `--frame-times` measures the
# frame work while the bot runs (docs/editor.md). It runs the game's `simulate` for the bot.
if(TARGET tessaroo)
  add_executable(tessaroo_editor_try ${CMAKE_SOURCE_DIR}/app/editor/try/EditorTry.cpp)
  target_link_libraries(tessaroo_editor_try PRIVATE editor)
  target_compile_definitions(tessaroo_editor_try PRIVATE TESSAROO_LEVELS_DIR="${CMAKE_SOURCE_DIR}/levels"
                             TESSAROO_PROGRAM="$<TARGET_FILE:tessaroo>")
  add_dependencies(tessaroo_editor_try tessaroo)
endif()
