#include <QtQml/qqmlextensionplugin.h>

// The QML modules are static libraries: their plugins must be pulled in by hand.
Q_IMPORT_QML_PLUGIN(Kalvo_CorePlugin)
Q_IMPORT_QML_PLUGIN(KalvoPlugin)
