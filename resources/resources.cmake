# Builds korvex.res beside the program: the resource sources (resources/*.krc, in name order) joined into
# one file, each behind a #line naming it so that errors point at the source, and the pictures they name
# (resources/pictures/) copied next to it.
file(GLOB KV_RES_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.krc)
list(SORT KV_RES_SOURCES)
file(GLOB_RECURSE KV_RES_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/pictures/*)
string(REPLACE ";" "|" KV_RES_LIST "${KV_RES_SOURCES}")
add_custom_command(
  OUTPUT ${KV_BIN_DIR}/korvex.res
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DOUT=${KV_BIN_DIR}/korvex.res "-DSOURCES=${KV_RES_LIST}"
          -P ${CMAKE_SOURCE_DIR}/resources/join.cmake
  DEPENDS ${KV_RES_SOURCES} ${KV_RES_PICTURES} ${CMAKE_SOURCE_DIR}/resources/join.cmake
  COMMENT "Joining the resource sources into korvex.res"
  VERBATIM)
add_custom_target(kv_resources ALL DEPENDS ${KV_BIN_DIR}/korvex.res)
