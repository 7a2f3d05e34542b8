#pragma once

class QLayout;

// Empties a layout that is built anew; its widgets are hidden now and deleted once the events in hand are done, since
// a pressed one may be what asked for the rebuild.
void clearLayout(QLayout* layout);
