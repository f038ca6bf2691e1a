# The interface's npm packages, installed from the lock file at configure time (again
# whenever the lock file is newer than the last install). Included before the engine:
# what exported pages carry (fonts, and scripts built with esbuild) comes from them.
find_program(NPM npm REQUIRED)

set(lock ${CMAKE_SOURCE_DIR}/package-lock.json)
set(installed ${CMAKE_SOURCE_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${installed} OR ${lock} IS_NEWER_THAN ${installed})
  message(STATUS "Installing the interface's npm packages (npm ci)")
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${npm_result})")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lock})
