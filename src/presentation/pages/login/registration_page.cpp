#include "presentation/pages/login/registration_page.h"

RegistrationPage::RegistrationPage(AppContext& context, QWidget* parent) : Page(context, parent) {}
