#pragma once
// What the pages of the main road need of the application's settings, handed from the
// application object to the first page and on from page to page. A value; any thread.

#include <string>

namespace pages {

struct PageSettings {
    std::string CompanyUrl;        // the company's web address, opened by "Visit …"
    std::string DisplayCompanyUrl; // the same without its scheme and "www.", for captions
};

} // namespace pages
