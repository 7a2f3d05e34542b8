#pragma once

// The board seed with the operator the benchmarks of the real app log in as: an administrator of company 1, whose
// menu holds the boards, with the number and password the login page is given.
#include "data/repositories/employee_repository.h"
#include "presentation/pages/boards/board_fixture.h"
#include "presentation/pages/login/accent_button.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"

#include <QLineEdit>
#include <QTest>

#include <nlohmann/json.hpp>

namespace AppLoginSeed {

inline constexpr char phone[] = "3331112222";
inline constexpr char password[] = "segreto";

inline nlohmann::ordered_json rows() {
    nlohmann::ordered_json rows = BoardFixture::seed();
    rows["EM01"].push_back(
        {{"EM01_ID", 7},
         {"EM01_ID_CM01", 1},
         {"EM01_MOBILE_PHONE", phone},
         {"EM01_PASSWORD", EmployeeRepository::encryptPassword(QString::fromLatin1(password)).toStdString()},
         {"EM01_ISACTIVE", 1},
         {"EM01_ISADMIN", 1},
         {"EM01_NAME", "Anna"},
         {"EM01_SURNAME", "Verdi"},
         {"EM01_HIDDEN", 0},
         {"EM01_ISDELETED", 0},
         {"EM01_POSITION", 0.5},
         {"EM01_IMG_EXT", ""},
         {"EM01_COMPANY_CREATOR", 1}});
    return rows;
}

// Types the operator's number and password into the login page and presses its button, as a user does.
inline void logIn(LoginPage& login) {
    login.phoneField()->lineEdit()->clear();
    QTest::keyClicks(login.phoneField()->lineEdit(), QString::fromLatin1(phone));
    login.passwordField()->lineEdit()->clear();
    QTest::keyClicks(login.passwordField()->lineEdit(), QString::fromLatin1(password));
    QTest::mouseClick(login.loginButton(), Qt::LeftButton);
}

} // namespace AppLoginSeed
