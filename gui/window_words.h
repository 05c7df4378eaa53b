#pragma once
// The sentences the window builds from the data the core reports (the status
// bar, the notices, the tooltips, a refused setting) are translated in this
// context, named once; a widget's own texts keep the context of its class.

#include <QCoreApplication>

class TWindowWords {
    Q_DECLARE_TR_FUNCTIONS(TWindowWords)
};
