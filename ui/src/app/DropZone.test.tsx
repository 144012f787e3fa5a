import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeBridge, nativeBridge } from '../../test-utils/nativeBridge';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import type { DragDropPayload } from '../bridge/commands';
import { DropZone } from './DropZone';

let bridge: FakeBridge;

beforeEach(() => {
  bridge = nativeBridge();
});

function Harness({ onDropPaths }: { onDropPaths: (paths: string[]) => void }) {
  const [enabled, setEnabled] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setEnabled((on) => !on)}>
        toggle
      </button>
      <DropZone enabled={enabled} onDropPaths={onDropPaths}>
        <span data-testid="page" />
      </DropZone>
    </>
  );
}

function show(onDropPaths = vi.fn<(paths: string[]) => void>()) {
  render(<Harness onDropPaths={onDropPaths} />);
  return onDropPaths;
}

/** Lets the asynchronous subscription confirm. */
const settle = () => act(async () => {});

const send = (event: DragDropPayload) => bridge.emit('drag-drop', event);

describe('DropZone', () => {
  it('shows the overlay while a file is dragged over and hides it when it leaves', async () => {
    show();
    await settle();
    send({ type: 'enter', paths: ['/tmp/a'] });
    expect(screen.getByTestId('drop-overlay')).toHaveTextContent('Drop file to select');
    send({ type: 'over' });
    expect(screen.getByTestId('drop-overlay')).toBeInTheDocument();
    send({ type: 'leave' });
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
  });

  it('hands every dropped path over, in order, and hides the overlay', async () => {
    const onDropPaths = show();
    await settle();
    send({ type: 'enter', paths: ['/a', '/b', '/c'] });
    send({ type: 'drop', paths: ['/a', '/b', '/c'] });
    expect(onDropPaths).toHaveBeenCalledExactlyOnceWith(['/a', '/b', '/c']);
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
  });

  it.each([
    ['no paths', []],
    ['a missing list', undefined],
  ])('ignores a drop with %s', async (_what, paths) => {
    const onDropPaths = show();
    await settle();
    send({ type: 'drop', paths });
    expect(onDropPaths).not.toHaveBeenCalled();
  });

  it('unsubscribes when switched off, ignores late events and subscribes again when on', async () => {
    const onDropPaths = show();
    await settle();
    expect(bridge.listenerCount('drag-drop')).toBe(1);
    const first = bridge.listen.mock.calls[0]?.[1] as (event: DragDropPayload) => void;
    send({ type: 'enter' });
    fireEvent.click(screen.getByText('toggle'));
    expect(bridge.listenerCount('drag-drop')).toBe(0);
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
    act(() => first({ type: 'drop', paths: ['/late'] }));
    expect(onDropPaths).not.toHaveBeenCalled();

    fireEvent.click(screen.getByText('toggle'));
    await settle();
    expect(bridge.listenerCount('drag-drop')).toBe(1);
    send({ type: 'drop', paths: ['/again'] });
    expect(onDropPaths).toHaveBeenCalledExactlyOnceWith(['/again']);
  });

  it('ends a subscription that is confirmed only after it was switched off', async () => {
    show();
    // Switched off before the confirmation's microtask has run.
    fireEvent.click(screen.getByText('toggle'));
    await settle();
    expect(bridge.listenerCount('drag-drop')).toBe(0);
  });

  it('keeps working silently when the subscription fails', async () => {
    bridge.listen.mockImplementation(() => {
      throw new Error('no window');
    });
    show();
    await settle();
    expect(screen.getByTestId('page')).toBeInTheDocument();
  });
});
