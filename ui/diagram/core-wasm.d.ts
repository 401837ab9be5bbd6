// The diagram core compiled to WebAssembly (build/wasm/orvo_core.mjs): an ES module
// whose default export instantiates the module.

export interface OrvoCoreModule {
  /** The module's memory; replaced when the memory grows, so read it after each call. */
  HEAPU8: Uint8Array;
  /** Makes the input buffer hold at least `size` bytes; returns its address, 0 when out of memory. */
  _orvo_input(size: number): number;
  /** Parses the input's first `length` bytes. 0: slot 0 holds the model JSON; 2: slot 1 holds an error. */
  _orvo_parse(length: number): number;
  /**
   * Parses, lays out and renders the input's first `length` bytes. 0: slot 0 model JSON,
   * slot 1 SVG; 1: slot 0 model JSON, slot 1 error text; 2: parsing failed, slot 1 error text.
   */
  _orvo_render(length: number): number;
  /**
   * The same as a picture for documents: no drilldown marks, over the background whose word
   * ("theme", "white", "transparent") follows the source's `length` bytes in `backgroundLength`
   * bytes.
   */
  _orvo_render_export(length: number, backgroundLength: number): number;
  _orvo_result(slot: number): number;
  _orvo_result_length(slot: number): number;
  /** Frees large buffers kept from the last call. */
  _orvo_release(): void;

  // The language analysis (0: slot 0 holds the JSON answer; 2: slot 1 holds an error).
  /** Sets the workspace's diagram files: NUL-separated paths in the input; known 0: none. */
  _orvo_lang_files(length: number, known: number): number;
  /** Sets the document: its text, then its workspace path (hasPath 0: outside a workspace). */
  _orvo_lang_open(textLength: number, pathLength: number, hasPath: number): number;
  /** The document's diagnostics; flags bit 0 adds the unrelated-element check. */
  _orvo_lang_check(flags: number): number;
  _orvo_lang_complete(line: number, column: number): number;
  _orvo_lang_definition(line: number, column: number): number;
  _orvo_lang_hover(line: number, column: number): number;
  _orvo_lang_references(line: number, column: number): number;
  /** The new id in the input's first nameLength bytes. */
  _orvo_lang_rename(line: number, column: number, nameLength: number): number;
  _orvo_lang_symbols(): number;
  _orvo_lang_links(): number;
  /** NUL-separated in the input: the document's new path, then old and new path pairs. */
  _orvo_lang_relink(length: number): number;
}

declare function createOrvoCore(options?: Record<string, unknown>): Promise<OrvoCoreModule>;
export default createOrvoCore;
