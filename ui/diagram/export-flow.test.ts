import { describe, expect, it } from 'vitest';
import {
  exportDiagram,
  saveOptions,
  type ExportFormat,
  type ExportHost,
  type ExportRequest,
  type PagePictures,
  type SaveFileOptions,
} from './export-flow';

interface HostScript {
  /** What the save dialog answers (an Error: the dialog fails). */
  answer: string | null | Error;
  /** The backend's drawing rejects with this text. */
  drawFails?: string;
  /** Writing the page's bytes rejects with this text. */
  writeFails?: string;
}

/** A host and page pictures that record what the export does, in order. */
function recording({ answer, drawFails, writeFails }: HostScript) {
  const log: string[] = [];
  const dialogs: SaveFileOptions[] = [];
  const host: ExportHost = {
    saveFile: async (options) => {
      dialogs.push(options);
      log.push('dialog');
      if (answer instanceof Error) throw answer;
      return answer;
    },
    drawPicture: async (path, source, format, background) => {
      log.push(`backend ${format} ${background} ${path} ${source.length}`);
      if (drawFails) throw drawFails;
    },
    writeBinary: async (path, data) => {
      log.push(`write ${path} ${data.length}`);
      if (writeFails) throw writeFails;
    },
    reportError: (text) => void log.push(`error ${text}`),
    reportExported: (path) => void log.push(`exported ${path}`),
    setExporting: (on) => void log.push(on ? 'exporting' : 'done'),
  };
  const page: PagePictures = {
    svg: (source, background) => {
      log.push(`page svg ${background}`);
      if (source === 'broken') throw new Error('too large to lay out');
      return '<svg viewBox="0 0 800 636"></svg>';
    },
    bytes: async (format) => {
      log.push(`page ${format}`);
      return new Uint8Array(format === 'png' ? 3 : 5);
    },
  };
  return { host, page, log, dialogs };
}

const request = (format: ExportFormat, source = 'person u "U"'): ExportRequest => ({
  format,
  background: 'white',
  source,
  tabName: 'api',
});

describe('exportDiagram', () => {
  it.each([
    ['png', 'Export PNG', 'api.png', 'PNG'],
    ['pdf', 'Export PDF', 'api.pdf', 'PDF'],
    ['svg', 'Export SVG', 'api.svg', 'SVG'],
  ] as const)('%s: asks with title %s and default %s', async (format, title, name, filter) => {
    const { host, page, dialogs } = recording({ answer: null });
    await exportDiagram(request(format), host, page);
    expect(dialogs).toEqual([
      { title, defaultPath: name, filters: [{ name: filter, extensions: [format] }] },
    ]);
    expect(saveOptions(format, 'api')).toEqual(dialogs[0]);
  });

  it.each([
    [
      'a PDF is drawn and written by the backend, over the chosen background',
      request('pdf'),
      { answer: '/out/x.pdf' },
      ['dialog', 'exporting', 'backend pdf white /out/x.pdf 12', 'exported /out/x.pdf', 'done'],
    ],
    [
      'an SVG is the picture for documents the page makes, written as it is',
      request('svg'),
      { answer: '/out/x.svg' },
      [
        'dialog',
        'exporting',
        'page svg white',
        'write /out/x.svg 33',
        'exported /out/x.svg',
        'done',
      ],
    ],
    [
      'a PNG is drawn and written by the backend, over the chosen background',
      request('png'),
      { answer: '/x.png' },
      ['dialog', 'exporting', 'backend png white /x.png 12', 'exported /x.png', 'done'],
    ],
    [
      'where the backend cannot draw, the page makes the PNG',
      request('png'),
      { answer: '/x.png', drawFails: 'PNG output is not available in this build' },
      [
        'dialog',
        'exporting',
        'backend png white /x.png 12',
        'page svg white',
        'page png',
        'write /x.png 3',
        'exported /x.png',
        'done',
      ],
    ],
    [
      'where the backend cannot draw, the page makes the PDF',
      request('pdf'),
      { answer: '/x.pdf', drawFails: 'PDF output is not available in this build' },
      [
        'dialog',
        'exporting',
        'backend pdf white /x.pdf 12',
        'page svg white',
        'page pdf',
        'write /x.pdf 5',
        'exported /x.pdf',
        'done',
      ],
    ],
    ['a cancelled dialog does nothing', request('png'), { answer: null }, ['dialog']],
    [
      'a failed drawing is reported and nothing is written',
      request('pdf'),
      { answer: '/x.pdf', drawFails: 'io error writing /x.pdf: Permission denied' },
      [
        'dialog',
        'exporting',
        'backend pdf white /x.pdf 12',
        'error Export failed: io error writing /x.pdf: Permission denied',
        'done',
      ],
    ],
    [
      "a page picture that cannot be drawn gives the render's error",
      request('svg', 'broken'),
      { answer: '/x.svg' },
      [
        'dialog',
        'exporting',
        'page svg white',
        'error Export failed: too large to lay out',
        'done',
      ],
    ],
    [
      'a failed write is reported',
      request('svg'),
      { answer: '/x.svg', writeFails: 'io error writing /x.svg: Disk full' },
      [
        'dialog',
        'exporting',
        'page svg white',
        'write /x.svg 33',
        'error Export failed: io error writing /x.svg: Disk full',
        'done',
      ],
    ],
    [
      'a failing dialog is reported',
      request('png'),
      { answer: new Error('dialog unavailable') },
      ['dialog', 'error Export failed: dialog unavailable'],
    ],
  ] as const)('%s', async (_name, req, script, expected) => {
    const { host, page, log } = recording(script as HostScript);
    await exportDiagram(req, host, page);
    expect(log).toEqual(expected);
  });
});
