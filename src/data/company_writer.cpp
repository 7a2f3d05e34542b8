#include "data/company_writer.h"

#include "data/repositories/company_repository.h"

#include <memory>

QCoro::Task<CompanyChange> CompanyWriter::saveCompany(Company loaded, Company::Changes changes) {
    auto result = std::make_shared<CompanyChange>();
    return CompanyChange::concluded(_update(loaded.copyWith(changes), *result), result);
}

QCoro::Task<CompanyChange> CompanyWriter::connectDrive(Company loaded, QString folderId, QString refreshToken) {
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
    result.done << RecordChange::Write::picture;
}

QCoro::Task<CompanyChange> CompanyWriter::deleteCompany(int id) {
    return CompanyChange::removal(CompanyRepository(_api, _db), &CompanyRepository::softDeleteCompany, id);
}
