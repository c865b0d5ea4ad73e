# Runs qmllint over the application's QML files (listed in FILES_LIST) and fails on any
# warning. Imports are only reported: Debian's Qt5Compat.GraphicalEffects ships without its
# private types file, which qmllint would otherwise count against every file importing it.
file(STRINGS "${FILES_LIST}" files)
execute_process(
  COMMAND "${QMLLINT}" --bare --import info -I "${IMPORT_DIR}" -I "${QT_QML_DIR}" ${files}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmllint found problems")
endif()
