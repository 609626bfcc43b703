# The site beyond the game's own files (included by CMakeLists.txt): the wasm instrumented by
# Asyncify only where a wait can be reached, and the app the browser can keep: icons drawn from the
# game's figure, the web app manifest, the service worker, and compressed copies of the files.
find_program(KARPO_WASM_DIS wasm-dis REQUIRED)
find_program(KARPO_NODE node nodejs REQUIRED)

# Asyncify's list: the functions that can be on the stack while the game waits, found in the test
# build's program (the players' and more) linked with its names and without optimisation
# (tools/asyncify_only.py).
set(KARPO_ASYNCIFY_DIR ${PROJECT_BINARY_DIR}/asyncify)
set(KARPO_ASYNCIFY_LIST ${KARPO_ASYNCIFY_DIR}/asyncify-only.txt)
karpo_page_program(karpo_web_calls ${KARPO_ASYNCIFY_DIR} ON)
set_target_properties(karpo_web_calls PROPERTIES OUTPUT_NAME karpo-calls)
target_link_options(karpo_web_calls PRIVATE -O0 --profiling-funcs "-sASYNCIFY_ONLY=[__original_main]")
add_custom_command(OUTPUT ${KARPO_ASYNCIFY_LIST}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/asyncify_only.py ${KARPO_WASM_DIS}
          ${KARPO_ASYNCIFY_DIR}/karpo-calls.wasm ${KARPO_ASYNCIFY_LIST}
  DEPENDS karpo_web_calls ${PROJECT_SOURCE_DIR}/tools/asyncify_only.py
  COMMENT "Finding the functions that can reach a wait")
add_custom_target(karpo_asyncify_list DEPENDS ${KARPO_ASYNCIFY_LIST})
# Every link through tools/asyncify_only.py's launcher: the list cut to the functions of the link it
# is applied to, and a warning of Asyncify's a failure where warnings are errors.
set(karpo_asyncify_link ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/asyncify_only.py link)
if(KARPO_WERROR)
  list(APPEND karpo_asyncify_link --werror)
endif()
list(JOIN karpo_asyncify_link " " karpo_asyncify_link)
set_target_properties(karpo_web karpo_web_test karpo_web_calls PROPERTIES RULE_LAUNCH_LINK "${karpo_asyncify_link} --")
set_property(TARGET karpo_web karpo_web_test karpo_web_calls APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/tools/asyncify_only.py)
foreach(target karpo_web karpo_web_test)
  add_dependencies(${target} karpo_asyncify_list)
  target_link_options(${target} PRIVATE -sASYNCIFY_ONLY=@${KARPO_ASYNCIFY_LIST})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KARPO_ASYNCIFY_LIST})
endforeach()

# The icon's figure, drawn by the desktop icon's code built for the browser and run by node.
add_executable(karpo_web_icon ${PROJECT_SOURCE_DIR}/tools/make_web_icon.cpp
  ${PROJECT_SOURCE_DIR}/src/host/desktop/icon.cpp)
target_include_directories(karpo_web_icon PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(karpo_web_icon PRIVATE karpo_shell)
target_link_options(karpo_web_icon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sINITIAL_MEMORY=16MB -fexceptions)
set(KARPO_ICON_PAM ${PROJECT_BINARY_DIR}/icons/karpo.pam)
add_custom_command(OUTPUT ${KARPO_ICON_PAM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons
  COMMAND ${KARPO_NODE} $<TARGET_FILE:karpo_web_icon> ${KARPO_ICON_PAM}
  DEPENDS karpo_web_icon COMMENT "Drawing the icon's figure")

# Both sites made apps, the players' and the test build's alike.
set(karpo_site_stamps)
foreach(site karpo_web:${KARPO_SITE_DIR} karpo_web_test:${KARPO_TEST_SITE_DIR})
  string(REPLACE ":" ";" site ${site})
  list(GET site 0 program)
  list(GET site 1 dir)
  set(stamp ${dir}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_site.py ${dir} ${PROJECT_VERSION}
            ${KARPO_ICON_PAM} ${CMAKE_CURRENT_SOURCE_DIR}/sw.js ${CMAKE_CURRENT_SOURCE_DIR}/index.html
            ${CMAKE_CURRENT_SOURCE_DIR}/karpo.webmanifest
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${program} ${KARPO_ICON_PAM} ${PROJECT_SOURCE_DIR}/tools/make_site.py
            ${CMAKE_CURRENT_SOURCE_DIR}/sw.js ${CMAKE_CURRENT_SOURCE_DIR}/index.html
            ${CMAKE_CURRENT_SOURCE_DIR}/karpo.webmanifest
    COMMENT "Making the site an app: icons, manifest, service worker, compressed copies (${dir})")
  list(APPEND karpo_site_stamps ${stamp})
endforeach()
add_custom_target(karpo_app ALL DEPENDS ${karpo_site_stamps})
