/*
 * Maps a file name's extension to a decoder through one constant table, which also supplies the
 * list of extensions. DecodeImage works from a view of the bytes; DecodeImageSurPlace owns them
 * and passes them to an in-place decoder, or falls back to DecodeImage. An unknown type or an
 * empty file comes back as a Decodage without an image.
 */
#include "Decodeur.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "Bmp.h"
#include "Gif.h"
#include "Ico.h"
#include "Lbm.h"
#include "Pcx.h"
#include "Raw.h"
#include "Tga.h"

namespace visionneuse {

namespace {

using Decodeur = Decodage (*)(std::span<const uint8_t>);
// A decoder that may build its picture in the file's bytes.
using DecodeurSurPlace = Decodage (*)(Octets&);

struct Type {
    const char* extension;
    Decodeur decodeur;
    DecodeurSurPlace surPlace = nullptr;
};

// Extensions stay in lower case here: Extension folds the name and TypePour compares exactly.
constexpr Type Types[] = {
    {"bmp", DecodeBmp, DecodeBmpSurPlace},
    {"cur", DecodeIco},
    {"gif", DecodeGif},
    {"ico", DecodeIco},
    {"lbm", DecodeLbm},
    {"pcx", DecodePcx},
    {"raw", DecodeRaw},
    {"tga", DecodeTga},
};

std::string Extension(std::string_view nom) {
    const size_t point = nom.find_last_of('.');
    const size_t separateur = nom.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension, while
    // "a/b.BMP" gives "bmp".
    if (point == std::string_view::npos || (separateur != std::string_view::npos && separateur > point)) return {};
    std::string extension(nom.substr(point + 1));
    // tolower is undefined for negative values, which a plain char above 127 can be.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

const Type* TypePour(std::string_view nomFichier) {
    const std::string extension = Extension(nomFichier);
    for (const Type& type : Types) {
        if (extension == type.extension) return &type;
    }
    return nullptr;
}

}  // namespace

Decodage DecodeImage(std::string_view nomFichier, std::span<const uint8_t> octets) {
    const Type* type = TypePour(nomFichier);
    if (type == nullptr) return Decodage{std::nullopt, TypeInconnu, {}};
    if (octets.empty()) return Decodage{std::nullopt, FichierVide, {}};
    return type->decodeur(octets);
}

Decodage DecodeImageSurPlace(std::string_view nomFichier, Octets octets) {
    const Type* type = TypePour(nomFichier);
    // Errors go this way too, so that DecodeImage alone chooses their message.
    if (type == nullptr || type->surPlace == nullptr || octets.empty())
        return DecodeImage(nomFichier, std::span<const uint8_t>(octets));
    return type->surPlace(octets);
}

std::vector<std::string> ExtensionsDecodees() {
    std::vector<std::string> extensions;
    for (const Type& type : Types) extensions.emplace_back(type.extension);
    return extensions;
}

}  // namespace visionneuse
