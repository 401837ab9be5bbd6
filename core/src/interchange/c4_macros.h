// The C4 macros shared by Mermaid and PlantUML's C4 library, and what each means in a model.
#pragma once

#include <optional>
#include <string_view>

#include "orvo/model.h"

namespace orvo::interchange {

// The diagram level a macro needs: PlantUML includes C4_Context, _Container or _Component,
// Mermaid starts with C4Context, C4Container or C4Component.
enum class C4Level : unsigned char { Context, Container, Component };

// The fields a macro takes after its alias and label.
enum class MacroFields : unsigned char {
  Description,            // Person, System, ...: (alias, label, descr)
  TechnologyDescription,  // Container, Component, ...Db: (alias, label, techn, descr)
  Type,                   // Boundary: (alias, label, type)
};

struct ElementMacro {
  std::string_view name;
  MacroFields fields;
  C4Level level;
};

// The macro each element type is written with, in ElementType's order.
inline constexpr ElementMacro kElementMacros[] = {
    {"Person", MacroFields::Description, C4Level::Context},
    {"System", MacroFields::Description, C4Level::Context},
    {"System_Ext", MacroFields::Description, C4Level::Context},
    {"Container", MacroFields::TechnologyDescription, C4Level::Container},
    {"Component", MacroFields::TechnologyDescription, C4Level::Component},
    {"ContainerDb", MacroFields::TechnologyDescription, C4Level::Container},
    {"Boundary", MacroFields::Type, C4Level::Context},
};

// The PlantUML macro the export defines for a dashed relationship, and the tag that marks one
// in Mermaid (and in newer versions of PlantUML's C4 library).
inline constexpr const char* kAsyncRelMacro = "Rel_Async";
inline constexpr const char* kAsyncTag = "async";

// How an element macro of either language reads into a model.
struct ImportedMacro {
  std::string_view name;
  ElementType type;
  MacroFields fields;
  std::string_view note;  // what the model cannot keep of it, or ""
};

inline constexpr ImportedMacro kImportedMacros[] = {
    {"Person", ElementType::Person, MacroFields::Description, ""},
    {"Person_Ext", ElementType::Person, MacroFields::Description,
     "an external person is imported as a person"},
    {"System", ElementType::SoftwareSystem, MacroFields::Description, ""},
    {"System_Ext", ElementType::ExternalSystem, MacroFields::Description, ""},
    {"SystemDb", ElementType::Database, MacroFields::Description, ""},
    {"SystemDb_Ext", ElementType::Database, MacroFields::Description,
     "an external database is imported as a database"},
    {"SystemQueue", ElementType::SoftwareSystem, MacroFields::Description,
     "a queue is imported as a software system"},
    {"SystemQueue_Ext", ElementType::ExternalSystem, MacroFields::Description,
     "a queue is imported as an external system"},
    {"Container", ElementType::Container, MacroFields::TechnologyDescription, ""},
    {"Container_Ext", ElementType::Container, MacroFields::TechnologyDescription,
     "an external container is imported as a container"},
    {"ContainerDb", ElementType::Database, MacroFields::TechnologyDescription, ""},
    {"ContainerDb_Ext", ElementType::Database, MacroFields::TechnologyDescription,
     "an external database is imported as a database"},
    {"ContainerQueue", ElementType::Container, MacroFields::TechnologyDescription,
     "a queue is imported as a container"},
    {"ContainerQueue_Ext", ElementType::Container, MacroFields::TechnologyDescription,
     "a queue is imported as a container"},
    {"Component", ElementType::Component, MacroFields::TechnologyDescription, ""},
    {"Component_Ext", ElementType::Component, MacroFields::TechnologyDescription,
     "an external component is imported as a component"},
    {"ComponentDb", ElementType::Database, MacroFields::TechnologyDescription, ""},
    {"ComponentDb_Ext", ElementType::Database, MacroFields::TechnologyDescription,
     "an external database is imported as a database"},
    {"ComponentQueue", ElementType::Component, MacroFields::TechnologyDescription,
     "a queue is imported as a component"},
    {"ComponentQueue_Ext", ElementType::Component, MacroFields::TechnologyDescription,
     "a queue is imported as a component"},
    {"Boundary", ElementType::Boundary, MacroFields::Type, ""},
    {"Enterprise_Boundary", ElementType::Boundary, MacroFields::Type, ""},
    {"System_Boundary", ElementType::Boundary, MacroFields::Type, ""},
    {"Container_Boundary", ElementType::Boundary, MacroFields::Type, ""},
};

inline const ImportedMacro* importedMacro(std::string_view name) {
  for (const auto& m : kImportedMacros)
    if (m.name == name) return &m;
  return nullptr;
}

}  // namespace orvo::interchange
