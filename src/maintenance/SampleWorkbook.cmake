# sample.xls, the model workbook of the import, is made from our own script and
# lies beside the executable, in the build folder as in the installed program.
set(SAMPLE_WORKBOOK ${CMAKE_BINARY_DIR}/sample.xls)
add_custom_command(OUTPUT ${SAMPLE_WORKBOOK}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/make_sample.py ${SAMPLE_WORKBOOK}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_sample.py
  COMMENT "Making sample.xls")
add_custom_target(sample_workbook ALL DEPENDS ${SAMPLE_WORKBOOK})
install(FILES ${SAMPLE_WORKBOOK} DESTINATION .)
