/*
 * Sends company changes to the service and reports each as one result instead of an exception. The
 * public methods start a private coroutine that awaits the repository and notes what was written,
 * and concluded turns its end into the outcome; a deletion goes through removal instead.
 * Registration is the path with two dependent writes: the operator needs the new company's id, so
 * a failed second step is followed by a take-back of the first.
 */
#include "data/company_writer.h"

#include "core/api/app_exception.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"

#include <QDebug>

#include <memory>

QCoro::Task<CompanyChange> CompanyWriter::saveCompany(Company loaded, Company::Changes changes) {
    auto result = std::make_shared<CompanyChange>();
    return CompanyChange::concluded(_update(loaded.copyWith(changes), *result), result);
}

QCoro::Task<CompanyChange> CompanyWriter::connectDrive(Company loaded, QString folderId, QString refreshToken) {
    // copyWith lays these three fields over the loaded company, and _update gets the whole record,
    // not just the three.
    Company::Changes changes;
    changes.googleDriveId = folderId;
    changes.googleDriveToken = refreshToken;
    changes.isGoogleDriveActive = true;
    auto result = std::make_shared<CompanyChange>();
    return CompanyChange::concluded(_update(loaded.copyWith(changes), *result), result);
}

QCoro::Task<> CompanyWriter::_update(Company record, CompanyChange& result) {
    CompanyRepository companies(_api, _db);
    auto update = companies.updateCompany(record);
    Company stored = co_await update;
    result.noteStored(RecordChange::Write::update, std::move(stored));
}

QCoro::Task<CompanyChange> CompanyWriter::storePicture(Company company, std::optional<QString> file, CreateKeys keys) {
    auto result = std::make_shared<CompanyChange>();
    return CompanyChange::concluded(_storePicture(std::move(company), std::move(file), std::move(keys), *result),
                                    result);
}

QCoro::Task<> CompanyWriter::_storePicture(Company company, std::optional<QString> file, CreateKeys keys,
                                           CompanyChange& result) {
    CompanyRepository companies(_api, _db);
    const int id = company.id;
    const QString extension = company.imageExtension.value_or(QString());
    auto write = file ? companies.changeCompanyImage(id, *file, keys) : companies.deleteCompanyImage(id, extension);
    co_await write;
    // The answer of the image call is not kept, so only the write is noted and the result's record
    // is not set here.
    result.done << RecordChange::Write::picture;
}

QCoro::Task<CompanyChange> CompanyWriter::deleteCompany(int id) {
    return CompanyChange::removal(CompanyRepository(_api, _db), &CompanyRepository::softDeleteCompany, id);
}

QCoro::Task<RegistrationChange> CompanyWriter::registerCompany(RegistrationDraft draft, CreateKeys keys) {
    auto result = std::make_shared<RegistrationChange>();
    return RegistrationChange::concluded(_register(std::move(draft), std::move(keys), *result), result);
}

QCoro::Task<> CompanyWriter::_register(RegistrationDraft draft, CreateKeys keys, RegistrationChange& result) {
    CompanyRepository companies(_api, _db);
    EmployeeRepository employees(_api, _db);
    Company newCompany;
    newCompany.companyName = draft.companyName;
    newCompany.isDeleted = false;
    auto createCompany = companies.createCompany(newCompany, keys);
    const Company company = co_await createCompany;
    // Noted before the operator is tried, since takeBack can only move to undone what done already
    // lists.
    result.done << RecordChange::Write::create;

    Employee record;
    record.companyId = company.id;
    record.mobilePhone = draft.mobilePhone;
    record.isActive = true;
    record.isAdmin = true;
    record.surname = draft.surname;
    record.name = draft.name;
    record.email = QString();
    record.isDeleted = false;
    // The operator lists ask for HIDDEN 0; sent as the registers' creates send it, not left to the service.
    record.hidden = false;
    record.position = 10.0;
    record.companyCreator = true;
    const QString password = draft.password;
    auto createEmployee = employees.createEmployee(record, password, keys);
    // settle turns a thrown failure into a value. The take-back has to await another call, and C++
    // allows no co_await inside a catch block.
    auto employeeMade = settle(std::move(createEmployee));
    Settled<Employee> created = co_await employeeMade;
    if (created.ok()) {
        result.noteStored(RecordChange::Write::create, Registration{company, *created.value});
        co_return;
    }

    keys.settleAll();
    const int companyId = company.id;
    auto undo = companies.softDeleteCompany(companyId);
    auto undone = settle(std::move(undo));
    const Settled<void> undoOutcome = co_await undone;
    if (undoOutcome.ok()) {
        // At this point done holds the company's create alone, so [create] becomes an empty done
        // and an undone of [create].
        result.takeBack(RecordChange::Write::create);
    } else {
        result.undoFailure = undoOutcome.failure;
        qInfo().noquote() << QStringLiteral("Errore nell'annullare l'azienda %1: ").arg(companyId) +
                                 AppException::describe(undoOutcome.failure);
    }
    // The operator's failure is raised whether or not the take-back worked, so conclude reports
    // the cause, and a failed take-back shows only in undoFailure.
    std::rethrow_exception(created.failure);
}
