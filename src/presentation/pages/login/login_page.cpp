#include "presentation/pages/login/login_page.h"

LoginPage::LoginPage(AppContext& context, QWidget* parent) : Page(context, parent) {}
