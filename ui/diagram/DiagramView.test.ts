// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { createStores } from '../state/stores';
import { documentTab, type Tab } from '../state/tab';
import { FakeBackend } from '../state/testing/fake-backend';
import { FakeWindow } from '../state/testing/fake-window';
import { loadCore } from './core';
import DiagramView from './DiagramView.svelte';
import type { SaveFileOptions } from './export-flow';

beforeAll(() => loadCore());
afterEach(() => cleanup());

function setup(
  source: string,
  saveFile = vi.fn(async (_o: SaveFileOptions): Promise<string | null> => null),
  backend = new FakeBackend(),
) {
  const { workspace, exportBackground } = createStores(backend, new FakeWindow());
  const tab = documentTab('C:/ws/api.c4', 'api', source, 1, false);
  const view = render(DiagramView, { props: { tab, workspace, saveFile, exportBackground } });
  const edit = (text: string) =>
    view.rerender({
      tab: { ...tab, source: text } satisfies Tab,
      workspace,
      saveFile,
      exportBackground,
    });
  return { ...view, workspace, exportBackground, tab, saveFile, edit };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const banner = () =>
  [...document.querySelectorAll('.banner > *')].map((d) => [d.className, d.textContent]);

describe('DiagramView: what it shows', () => {
  it('lists errors before warnings in the banner, and drops the banner when the text is clean', async () => {
    const view = setup('person u "U"\n  foo\ndirection left\nbar\ndirection up\n');
    expect(banner()).toEqual([
      [
        expect.stringContaining('error'),
        'line 3:1 — unknown direction "left"; expected one of LR, TB, RL, BT',
      ],
      [
        expect.stringContaining('error'),
        'line 5:1 — unknown direction "up"; expected one of LR, TB, RL, BT',
      ],
      [expect.stringContaining('warning'), 'line 2:3 — unrecognized line: foo'],
      [expect.stringContaining('warning'), 'line 4:1 — unrecognized line: bar'],
    ]);
    // The diagram is drawn with whatever could be parsed.
    expect(document.querySelector('.canvas [data-id="u"]')).not.toBeNull();

    await view.edit('person u "U"\n');
    expect(banner()).toEqual([]);
    expect(document.querySelector('.canvas [data-id="u"]')).not.toBeNull();
  });

  it('draws a relationship to a boundary, and names a line it cannot draw while the rest shows', () => {
    setup('boundary b "B" {\n  container c "C"\n}\nperson p "P"\np -> b "uses"\nc -> b "inside"\n');
    expect(banner()).toEqual([
      [
        expect.stringContaining('error'),
        'line 6:1 — relationship "c -> b" is not drawn: "c" lies inside the boundary "b"',
      ],
    ]);
    expect(document.querySelectorAll('.canvas .edge')).toHaveLength(1);
    expect(document.querySelector('.canvas [data-id="p"]')).not.toBeNull();
  });

  it('shows only the "Render failed" box while the text cannot be drawn, and recovers', async () => {
    // Every pair of 141 elements related: past the size a layout takes at once.
    const ids = Array.from({ length: 141 }, (_, i) => `n${i}`);
    const broken =
      ids.map((id) => `container ${id} "N"\n`).join('') +
      ids.flatMap((a, i) => ids.slice(i + 1).map((b) => `${a} -> ${b} "x"\n`)).join('');
    const view = setup(broken);
    const alert = screen.getByRole('alert');
    expect(alert.querySelector('strong')?.textContent).toBe('Render failed');
    expect(alert.querySelector('pre')?.textContent).toMatch(
      /^This diagram is too large to lay out/,
    );
    // No banner, canvas or toolbar alongside it.
    expect(document.querySelector('.banner')).toBeNull();
    expect(document.querySelector('.canvas')).toBeNull();
    expect(screen.queryByLabelText('Export diagram')).toBeNull();

    await view.edit('person p "P"\n');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(document.querySelector('.canvas [data-id="p"]')).not.toBeNull();
    expect(screen.getByLabelText('Reset zoom').textContent?.trim()).toBe('100%');
  });

  it('labels the toolbar controls with their tooltips', () => {
    setup('person u "U"\n');
    const titles = [...document.querySelectorAll('.toolbar button')].map((b) => [
      b.getAttribute('aria-label'),
      b.getAttribute('title'),
    ]);
    expect(titles).toEqual([
      ['Zoom out', 'Zoom out (Ctrl+−)'],
      ['Reset zoom', 'Reset zoom (Ctrl+0)'],
      ['Zoom in', 'Zoom in (Ctrl++)'],
      ['Fit to pane', 'Fit to pane (Ctrl+9)'],
      ['Export diagram', 'Export diagram'],
    ]);
  });
});

describe('DiagramView: input', () => {
  const drillable =
    'person u "User"\ncontainer api "API"\nu -> api "uses"\ndrilldown api -> api.c4\n';

  it("lists the checks' findings with the parser's, and a row goes to its line", async () => {
    const { workspace, exportBackground } = createStores(new FakeBackend(), new FakeWindow());
    const goToLine = vi.fn();
    const tab = documentTab('C:/ws/api.c4', 'api', 'person u "U"\nfoo\nusr -> u "x"\n', 1, false);
    render(DiagramView, {
      props: { tab, workspace, saveFile: vi.fn(), exportBackground, goToLine },
    });
    expect(banner()).toEqual([
      [expect.stringContaining('warning'), 'line 2:1 — unrecognized line: foo'],
      [expect.stringContaining('warning'), 'line 3:1 — unknown element "usr"'],
    ]);
    await fireEvent.click(screen.getByTitle('Go to line 3'));
    expect(goToLine).toHaveBeenCalledWith(3);
  });

  it('Alt+click on a drawn element goes to the line that defines it, without drilling or panning', async () => {
    const { workspace, exportBackground } = createStores(new FakeBackend(), new FakeWindow());
    const goToLine = vi.fn();
    const follow = vi.spyOn(workspace, 'followDrillLink').mockResolvedValue();
    const tab = documentTab('C:/ws/a.c4', 'a', '\n' + drillable, 1, false);
    render(DiagramView, {
      props: { tab, workspace, saveFile: vi.fn(), exportBackground, goToLine },
    });
    const api = document.querySelector('[data-id="api"] text')!;
    await fireEvent.pointerDown(api, { button: 0, altKey: true });
    await fireEvent.click(api, { altKey: true });
    await fireEvent.pointerDown(document.querySelector('[data-id="u"] text')!, {
      button: 0,
      altKey: true,
    });
    expect(document.querySelector('.container')!.classList.contains('panning')).toBe(false);
    await fireEvent.click(document.querySelector('[data-id="u"] text')!, { altKey: true });
    expect(goToLine.mock.calls).toEqual([[3], [2]]);
    expect(follow).not.toHaveBeenCalled();
  });

  it('hands a click on a drillable element to the store, and never pans from one', async () => {
    const { workspace, tab } = setup(drillable);
    const follow = vi.spyOn(workspace, 'followDrillLink').mockResolvedValue();
    const container = document.querySelector('.container')!;
    const chevron = document.querySelector('[data-id="api"] text')!;

    await fireEvent.pointerDown(chevron, { button: 0, clientX: 5, clientY: 5 });
    expect(container.classList.contains('panning')).toBe(false);
    await fireEvent.click(chevron);
    expect(follow).toHaveBeenCalledWith(tab, 'api.c4');

    follow.mockClear();
    await fireEvent.click(document.querySelector('[data-id="u"] text')!);
    expect(follow).not.toHaveBeenCalled();

    await fireEvent.pointerDown(container, { button: 0, clientX: 5, clientY: 5 });
    expect(container.classList.contains('panning')).toBe(true);
    await fireEvent.pointerMove(container, { clientX: 25, clientY: -5 });
    await fireEvent.pointerUp(container, { clientX: 25, clientY: -5 });
    expect(container.classList.contains('panning')).toBe(false);
    const canvas = document.querySelector<HTMLElement>('.canvas')!;
    expect(canvas.style.transform).toMatch(/translate\(/);
  });

  it('zooms with Ctrl keys unless the focus is in the code editor', async () => {
    setup('person u "U"\n');
    await settle(); // the initial view is applied once the first render is in place
    const percent = () => screen.getByLabelText('Reset zoom').textContent?.trim();
    const press = (key: string) => {
      const event = new KeyboardEvent('keydown', { key, ctrlKey: true, cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(percent()).toBe('100%');
    expect(press('=')).toBe(true);
    await Promise.resolve();
    expect(percent()).toBe('120%');
    press('+');
    press('-');
    await Promise.resolve();
    expect(percent()).toBe('120%');

    const editor = document.createElement('div');
    editor.className = 'cm-editor';
    editor.innerHTML = '<div class="cm-content" contenteditable="true" tabindex="0"></div>';
    document.body.append(editor);
    editor.querySelector<HTMLElement>('.cm-content')!.focus();
    expect(press('0')).toBe(false);
    await Promise.resolve();
    expect(percent()).toBe('120%');

    editor.querySelector<HTMLElement>('.cm-content')!.blur();
    expect(press('0')).toBe(true);
    expect(
      window.dispatchEvent(
        new KeyboardEvent('keydown', { key: '0', metaKey: true, cancelable: true }),
      ),
    ).toBe(true);
    await Promise.resolve();
    expect(percent()).toBe('100%');
    editor.remove();
  });

  it('opens the export menu and asks the save dialog; a cancel leaves everything as it was', async () => {
    const { saveFile, workspace, exportBackground } = setup('person u "U"\n');
    const exportButton = screen.getByLabelText('Export diagram');
    expect(exportButton.getAttribute('aria-haspopup')).toBe('menu');
    await fireEvent.click(exportButton);
    expect(exportButton.getAttribute('aria-expanded')).toBe('true');
    expect(screen.getAllByRole('menuitem').map((b) => b.textContent?.trim())).toEqual([
      'PNG',
      'PDF',
      'SVG',
    ]);
    // The background choice: the application's own by default, kept once chosen.
    const radios = () =>
      screen
        .getAllByRole('menuitemradio')
        .map((b) => [b.textContent?.trim(), b.getAttribute('aria-checked')]);
    expect(radios()).toEqual([
      ['Default', 'true'],
      ['White', 'false'],
      ['Transparent', 'false'],
    ]);
    await fireEvent.click(screen.getByRole('menuitemradio', { name: 'White' }));
    expect(radios()[1]).toEqual(['White', 'true']);
    expect(exportBackground.current).toBe('white');

    await fireEvent.click(screen.getByRole('menuitem', { name: 'PDF' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(saveFile).toHaveBeenCalledWith({
      title: 'Export PDF',
      defaultPath: 'api.pdf',
      filters: [{ name: 'PDF', extensions: ['pdf'] }],
    });
    await Promise.resolve();
    expect(exportButton.hasAttribute('disabled')).toBe(false);
    expect(workspace.error).toBeNull();

    // A click beside the open menu closes it.
    await fireEvent.click(exportButton);
    await fireEvent.click(document.querySelector('.menu-layer')!);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('has the backend draw the PDF over the chosen background and announces the file', async () => {
    const backend = new FakeBackend();
    const { workspace } = setup(
      'person u "U"\n',
      vi.fn(async () => '/ws/out/api.pdf'),
      backend,
    );
    await fireEvent.click(screen.getByLabelText('Export diagram'));
    await fireEvent.click(screen.getByRole('menuitemradio', { name: 'Transparent' }));
    await fireEvent.click(screen.getByRole('menuitem', { name: 'PDF' }));
    await vi.waitFor(() => expect(workspace.lastExport).toBe('/ws/out/api.pdf'));
    expect(backend.read('/ws/out/api.pdf')).toBe('pdf picture over transparent of 13 bytes');
    expect(workspace.error).toBeNull();
    workspace.clearExportNotice();
  });
});
