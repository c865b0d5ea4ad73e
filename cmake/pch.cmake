# Precompiled headers: the Qt and library headers that nearly every file parses, compiled once
# per set of compile definitions instead of once per file. GCC only takes a header compiled
# with the same definitions and flags (-Winvalid-pch says when it does not), so each kind of
# target has its own: the core, the views, and the tests (built in the tests' folder, whose
# Qt Test definitions name that folder).
set(KALVO_PCH_CORE
  <QCoreApplication> <QDateTime> <QDebug> <QHash> <QJSValue> <QList> <QObject> <QPointer>
  <QQmlEngine> <QString> <QStringList> <QVariant> <QVariantMap>
  <chrono> <cmath> <functional> <memory> <optional> <vector>
  <nlohmann/json.hpp>)
set(KALVO_PCH_QUICK
  <QColor> <QImage> <QQmlComponent> <QQmlContext> <QQmlParserStatus> <QQuickItem> <QQuickWindow>
  <QtQml/qqmlprivate.h>)
set(KALVO_PCH_TEST <QSignalSpy> <QTest>)

# kalvo_add_pch_target(<name> HEADERS <headers...> LIBS <targets...>): a target that only
# builds the precompiled header for code that links LIBS, for others to reuse.
function(kalvo_add_pch_target name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "")
  endif()
  add_library(${name} OBJECT ${anchor})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()
