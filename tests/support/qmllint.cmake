# Runs qmllint over the application's QML files (listed in FILES_LIST) and fails on any
# warning, with two categories only reported:
# - imports: Debian's Qt5Compat.GraphicalEffects ships without its private types file, which
#   qmllint would otherwise count against every file importing it;
# - unqualified access: qmllint 6.4 flags every use of an id of the file from inside a
#   delegate or Component (valid QML, which 6.5 lets a file declare bound).
file(STRINGS "${FILES_LIST}" files)
execute_process(
  COMMAND "${QMLLINT}" --bare --import info --unqualified info -I "${IMPORT_DIR}" -I "${QT_QML_DIR}" ${files}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmllint found problems")
endif()
