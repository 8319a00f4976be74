# cmake/SubBuilds.cmake: a build of everything. Each preset in HALVRIN_SUBBUILDS is configured and
# built in its own folder as part of this build, and this build's ctest runs their tests too:
# each test of theirs is listed under its own name, found when ctest starts.
foreach(preset IN LISTS HALVRIN_SUBBUILDS)
    add_custom_target(build-${preset} ALL
        COMMAND ${CMAKE_COMMAND} --preset ${preset}
        COMMAND ${CMAKE_COMMAND} --build --preset ${preset}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Building the ${preset} preset"
        USES_TERMINAL)
endforeach()

set(include_file ${CMAKE_CURRENT_BINARY_DIR}/SubBuildTests.cmake)
file(CONFIGURE OUTPUT ${include_file} @ONLY CONTENT [=[
# Generated from cmake/SubBuilds.cmake: the tests of the other presets' builds.
foreach(preset IN ITEMS @HALVRIN_SUBBUILDS@)
    set(tree "@PROJECT_SOURCE_DIR@/build/${preset}")
    if(NOT EXISTS "${tree}/CMakeCache.txt")
        add_test(${preset}.not_built /bin/sh -c "echo '${tree} is not built'; exit 1")
    elseif(EXISTS "${tree}/CTestTestfile.cmake")
        subdirs("${tree}")
    endif()
endforeach()
]=])
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
