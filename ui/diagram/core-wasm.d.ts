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
}

declare function createOrvoCore(options?: Record<string, unknown>): Promise<OrvoCoreModule>;
export default createOrvoCore;
