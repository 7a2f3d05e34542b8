#pragma once

#include "presentation/pages/registers/register_list_page.h"

// A drop on the list as the view reports it, also where no handle would start a drag (offline, hidden handles),
// to show that the page itself refuses it.
struct RegisterListPageTestAccess {
    static void drop(RegisterListPage* page, int oldIndex, int newIndex) { page->_rowDropped(oldIndex, newIndex); }
};
