// textDocument/formatting: the document in pgmfmt's layout, checked as
// pgmfmt checks it (the text compiled again in process), as one edit of
// the whole text; no edit when it is already formatted.
#include "lsp/features.h"
#include "pgmfmt/format.h"

#include <algorithm>

namespace pgmc::lsp {

json Features::formatting(int file, const json&) const {
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    // a byte of the document that stands for a character the editor may
    // have had to replace cannot be given back as it was
    if (f.coding == Coding::latin1 &&
        std::any_of(f.text->begin(), f.text->end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        throw RequestFailed{"The document holds characters beyond ASCII in ISO 8859-1: format it with pgmfmt"};
    fmt::Source source(f.path.empty() ? f.uri : f.path, f.path, *f.text);
    // the include files as the analysis read them (the editor's texts of
    // those open there)
    for (size_t i = 0; i < a.files.size(); ++i)
        if (static_cast<int>(i) != file && a.files[i].text) source.includes[a.files[i].name] = *a.files[i].text;
    fmt::Outcome o = fmt::formatSource(source);
    if (!o.formatted) throw RequestFailed{o.message};
    if (!o.changed()) return json::array();
    return json::array({{{"range", range(file, 0, f.text->size())}, {"newText", o.text}}});
}

} // namespace pgmc::lsp
