#pragma once

#include "presentation/app/page.h"

class RegistrationPage : public Page {
    Q_OBJECT
public:
    explicit RegistrationPage(AppContext& context, QWidget* parent = nullptr);
};
