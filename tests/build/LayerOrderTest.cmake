# Configures small projects that use cmake/MarvaneLayers.cmake and checks which the layer guard
# lets through: run with -DMODULE=<that file> -DWORK=<a scratch folder>.
# Each case: a name, whether configuring succeeds, the links (target:library,...) of targets
# a (folder a/), b (folder b/), c (folder b/c/, a folder of its own below b/ in the table) and
# d (folder d/, not in the table).
set(cases
    "downwards|1|b:a,c:b,c:a"
    "within-one-folder|1|a:a2"
    "outside-the-table|1|d:c,a:d"
    "through-an-alias|1|b:alias_a"
    "upwards|0|a:b"
    "upwards-to-a-sub-folder|0|b:c"
    "upwards-through-an-alias|0|a:alias_b"
    "upwards-link-only|0|a:$<LINK_ONLY:c>")

set(failures 0)
foreach(case ${cases})
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 expected)
    list(GET fields 2 links)
    set(root ${WORK}/${name})
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/README.md "# Layers\n\n| folder | what |\n|---|---|\n| `a/` | first |\n| `b/` | second |\n"
                                 "| `b/c/` | third |\n")
    file(WRITE ${root}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\nproject(Layers NONE)\n"
                                      "include(${MODULE})\nadd_subdirectory(a)\nadd_subdirectory(b)\n"
                                      "add_subdirectory(d)\n")
    file(WRITE ${root}/a/CMakeLists.txt "add_library(a INTERFACE)\nadd_library(a2 INTERFACE)\n"
                                        "add_library(alias_a ALIAS a)\n")
    file(WRITE ${root}/b/CMakeLists.txt "add_library(b INTERFACE)\nadd_library(alias_b ALIAS b)\n"
                                        "add_subdirectory(c)\n")
    file(WRITE ${root}/b/c/CMakeLists.txt "add_library(c INTERFACE)\n")
    file(WRITE ${root}/d/CMakeLists.txt "add_library(d INTERFACE)\n")
    string(REPLACE "," ";" links "${links}")
    foreach(link ${links})
        string(REGEX REPLACE "^([^:]+):(.*)$" "\\1" from "${link}")
        string(REGEX REPLACE "^([^:]+):(.*)$" "\\2" to "${link}")
        file(APPEND ${root}/CMakeLists.txt "target_link_libraries(${from} INTERFACE ${to})\n")
    endforeach()
    file(APPEND ${root}/CMakeLists.txt "marvane_check_layer_order(\${PROJECT_SOURCE_DIR}/README.md)\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build RESULT_VARIABLE result
                    OUTPUT_QUIET ERROR_VARIABLE errors)
    if(result EQUAL 0)
        set(succeeded 1)
    else()
        set(succeeded 0)
    endif()
    if(NOT succeeded EQUAL expected)
        message(SEND_ERROR "${name}: configuring gave ${result}, expected success ${expected}\n${errors}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT succeeded AND NOT errors MATCHES "must not link")
        message(SEND_ERROR "${name}: refused without saying which link\n${errors}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} layer cases failed")
endif()
