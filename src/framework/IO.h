// Byte-level access to plain and gzip files. Nothing here is fatal: a failure is a null reader or
// a negative result, and a file that cannot be opened is also reported on standard error.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/hts_handles.h"

namespace tessary {

using StdioFile = std::unique_ptr<FILE, Releaser<::fclose>>;
using GzipFile = std::unique_ptr<gzFile_s, Releaser<gzclose>>;

/// The bytes of a file, decompressed if need be. A closed reader is at its end.
class AbstractFileReader {
public:
    enum FileType { kPlain = 0, kGzip = 1, kCannotOpen = 99 };

    /// The reader that suits the file's content, or null.
    static std::unique_ptr<AbstractFileReader> open(const char* path);

    /// Looks at the first two bytes. A name that begins with '-' is plain without a look.
    static FileType checkFileType(const char* path);

    /// Closes and releases the reader, which must exist.
    static void close(std::unique_ptr<AbstractFileReader>* f);

    virtual ~AbstractFileReader() = default;

    /// The next byte, or EOF both at the end and after a failure; `isEof` tells them apart.
    virtual int getc() = 0;
    virtual bool isEof() = 0;
    virtual void close() = 0;

    /// The number of bytes read: 0 at the end, negative after a failure.
    virtual int read(void* buf, int len) = 0;
};

class PlainFileReader : public AbstractFileReader {
public:
    explicit PlainFileReader(StdioFile opened) : file(std::move(opened)) {}

    int getc() override;
    bool isEof() override;
    void close() override { file.reset(); }
    int read(void* buf, int len) override;

private:
    StdioFile file;
};

class GzipFileReader : public AbstractFileReader {
public:
    explicit GzipFileReader(GzipFile opened) : file(std::move(opened)) {}

    int getc() override;
    bool isEof() override;
    void close() override { file.reset(); }
    int read(void* buf, int len) override;

private:
    bool failed() const;

    GzipFile file;
};

/// A text output. Each operation gives -1 when it fails; else `open` and `close` give 0 and the
/// others the number of bytes written.
class AbstractFileWriter {
public:
    virtual int open(const char* path, bool append) = 0;
    virtual int close() = 0;
    virtual int write(const char* s) = 0;
    virtual int writeLine(const char* s) = 0;
    virtual ~AbstractFileWriter() = default;
};

/// Writes BGZF. It cannot append: asked to, it says so and replaces the file.
class BGZipFileWriter : public AbstractFileWriter {
public:
    int open(const char* path, bool append) override;
    int close() override;
    int write(const char* s) override;
    int writeLine(const char* s) override;

private:
    BgzfFile fp;
};

/// Removes the empty strings and tells how many there were.
int removeEmptyField(std::vector<std::string>* v);

}  // namespace tessary
