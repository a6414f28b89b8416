# Installs the build into PREFIX and checks the layout the README describes.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
list(TRANSFORM PROGRAMS PREPEND bin/)
foreach(file ${PROGRAMS} share/marvane/levels/town.kv share/marvane/icons/Road.bmp
             share/marvane/textures/grass.png share/applications/marvane.desktop share/mime/packages/marvane.xml
             share/icons/hicolor/256x256/apps/marvane.png share/man/man1/marvane-level.1.gz
             share/bash-completion/completions/marvane-level)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/marvane-level normalize levels/town.kv
                WORKING_DIRECTORY ${PREFIX}/share/marvane
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
file(READ ${PREFIX}/share/marvane/levels/town.kv town)
if(NOT result EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL town)
    message(FATAL_ERROR "the installed marvane-level did not read the installed level as it is (${result}): ${err}")
endif()
# From a folder without icons/ and textures/, the installed textures are found.
execute_process(COMMAND ${PREFIX}/bin/marvane-level info ${PREFIX}/share/marvane/levels/town.kv
                WORKING_DIRECTORY ${PREFIX}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "\"name\": \"grass.png\"")
    message(FATAL_ERROR "the installed marvane-level did not find the installed textures from ${PREFIX} (${result}): ${err}")
endif()
