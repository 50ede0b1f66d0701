/*
 * Reads plain and gzip files through one interface and writes BGZF. `open` picks the reader from
 * the file's first bytes, and the reader then owns the handle; closing empties the handle, which
 * the other methods check before use. Read failures are kept apart from a normal end, which takes
 * extra checks because the libraries can report both alike.
 */
#include "framework/IO.h"

#include <cassert>
#include <cstring>
#include <filesystem>

namespace tessary {
namespace {

constexpr int kFailure = -1;
constexpr int kGzipMagic[] = {0x1f, 0x8b};

bool is_pipe(const char* path) {
    std::error_code ignored;
    // With an error code a missing path gives false instead of an exception.
    return std::filesystem::is_fifo(path, ignored);
}

template <class Reader, class File>
std::unique_ptr<AbstractFileReader> reader_of(File file, const char* path) {
    if (file) return std::make_unique<Reader>(std::move(file));
    std::fprintf(stderr, "ERROR: Cannot open %s\n", path);
    return nullptr;
}

}  // namespace

std::unique_ptr<AbstractFileReader> AbstractFileReader::open(const char* path) {
    if (!path || !*path) {
        std::fputs("Empty file name.\n", stderr);
        return nullptr;
    }
    // A look into a pipe would use up its first bytes, and zlib passes plain text on as it is.
    switch (is_pipe(path) ? kGzip : checkFileType(path)) {
        case kPlain:
            return reader_of<PlainFileReader>(StdioFile(std::fopen(path, "r")), path);
        case kGzip:
            return reader_of<GzipFileReader>(GzipFile(gzopen(path, "r")), path);
        case kCannotOpen:
            break;
    }
    std::fputs("Cannot detect file type (does it exist?!)\n", stderr);
    return nullptr;
}

AbstractFileReader::FileType AbstractFileReader::checkFileType(const char* path) {
    if (path[0] == '-') return kPlain;
    const StdioFile file(std::fopen(path, "rb"));
    if (!file) return kCannotOpen;
    for (const int byte : kGzipMagic)
        if (std::getc(file.get()) != byte) return kPlain;
    return kGzip;
}

void AbstractFileReader::close(std::unique_ptr<AbstractFileReader>* f) {
    assert(f && *f);
    (*f)->close();
    f->reset();
}

int PlainFileReader::getc() { return file ? std::getc(file.get()) : EOF; }

bool PlainFileReader::isEof() { return !file || std::feof(file.get()) != 0; }

int PlainFileReader::read(void* buf, int len) {
    // As a `size_t`, a negative length would become a huge one.
    if (len < 0) return kFailure;
    if (!file) return 0;
    const size_t count = std::fread(buf, 1, len, file.get());
    // Bytes read before a failure are delivered first: if 40 of 100 arrive, the result is 40, and
    // a later call that gets nothing returns -1.
    return count == 0 && std::ferror(file.get()) ? kFailure : static_cast<int>(count);
}

int GzipFileReader::getc() { return file ? gzgetc(file.get()) : EOF; }

// After a failure this stays false, so EOF from `getc` together with false here means an error.
bool GzipFileReader::isEof() { return !file || (gzeof(file.get()) != 0 && !failed()); }

int GzipFileReader::read(void* buf, int len) {
    if (len < 0) return kFailure;
    if (!file) return 0;
    const int count = gzread(file.get(), buf, len);
    return count == 0 && failed() ? kFailure : count;
}

// To `gzread` and `gzeof` a truncated file ends like a whole one.
bool GzipFileReader::failed() const {
    int status = Z_OK;
    gzerror(file.get(), &status);
    return status != Z_OK;
}

int BGZipFileWriter::open(const char* path, bool append) {
    // If the earlier file cannot be finished, the new one is not opened.
    if (close() != 0) return kFailure;
    if (append) std::fputs("Gzip does not support appending.\n", stderr);
    fp.reset(bgzf_open(path, "w"));
    if (fp) return 0;
    std::fprintf(stderr, "ERROR: Cannot open %s for write\n", path);
    return kFailure;
}

// The handle is released first, so it cannot be closed twice, even after a failure. Closing writes
// out buffered data, and the destructor would drop its result.
int BGZipFileWriter::close() { return fp && bgzf_close(fp.release()) != 0 ? kFailure : 0; }

int BGZipFileWriter::write(const char* s) {
    return fp ? static_cast<int>(bgzf_write(fp.get(), s, std::strlen(s))) : kFailure;
}

int BGZipFileWriter::writeLine(const char* s) {
    const int count = write(s);
    // The 1 is for the newline: "abc" gives 4.
    return count < 0 || write("\n") < 0 ? kFailure : count + 1;
}

int removeEmptyField(std::vector<std::string>* v) { return static_cast<int>(std::erase(*v, "")); }

}  // namespace tessary
