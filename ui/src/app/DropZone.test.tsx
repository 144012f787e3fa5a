import { type ReactNode, useState } from 'react';
import { useLocation } from 'react-router-dom';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import type { DragDropPayload } from '../bridge/commands';
import { listenDragDropEvents } from '../bridge/native';
import { DropZone } from './DropZone';

vi.mock('../bridge/native', () => ({
  invoke: vi.fn(),
  createChannel: vi.fn(),
  listenDragDropEvents: vi.fn(),
  osInfo: vi.fn(() => null),
}));

let handlers: ((event: DragDropPayload) => void)[];
let unlisten: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  installFakeCore();
  handlers = [];
  unlisten = vi.fn<() => void>();
  vi.mocked(listenDragDropEvents).mockImplementation((handler) => {
    handlers.push(handler);
    return unlisten;
  });
});

function Location() {
  return <span data-testid="location">{useLocation().pathname}</span>;
}

function Harness({ onDrop, children }: { onDrop: (path: string) => void; children?: ReactNode }) {
  const [enabled, setEnabled] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setEnabled((on) => !on)}>
        toggle
      </button>
      <DropZone enabled={enabled} onDrop={onDrop} reRoute="/file">
        <Location />
        {children}
      </DropZone>
    </>
  );
}

function show(onDrop = vi.fn(), route = '/settings') {
  render(<Harness onDrop={onDrop} />, { route });
  return onDrop;
}

/** Lets the asynchronous subscription confirm. */
const settle = () => act(async () => {});

const send = (event: DragDropPayload) => act(() => handlers.at(-1)?.(event));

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

  it('takes only the first of several dropped files and shows the file page', async () => {
    const onDrop = show();
    await settle();
    send({ type: 'enter', paths: ['/a', '/b', '/c'] });
    send({ type: 'drop', paths: ['/a', '/b', '/c'] });
    expect(onDrop).toHaveBeenCalledExactlyOnceWith('/a');
    expect(screen.getByTestId('location')).toHaveTextContent('/file');
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
  });

  it('hands every dropped path to onDropPaths when given, which then picks the page', async () => {
    const onDrop = vi.fn();
    const onDropPaths = vi.fn();
    render(
      <DropZone enabled onDrop={onDrop} onDropPaths={onDropPaths} reRoute="/file">
        <Location />
      </DropZone>,
      { route: '/settings' },
    );
    await settle();
    send({ type: 'drop', paths: ['/a', '/b'] });
    expect(onDropPaths).toHaveBeenCalledExactlyOnceWith(['/a', '/b']);
    expect(onDrop).not.toHaveBeenCalled();
    expect(screen.getByTestId('location')).toHaveTextContent('/settings');
  });

  it('ignores a drop without paths', async () => {
    const onDrop = show();
    await settle();
    send({ type: 'drop', paths: [] });
    expect(onDrop).not.toHaveBeenCalled();
    expect(screen.getByTestId('location')).toHaveTextContent('/settings');
  });

  it('unsubscribes when switched off, ignores late events and subscribes again when on', async () => {
    const onDrop = show();
    await settle();
    expect(handlers).toHaveLength(1);
    const first = handlers[0] as (event: DragDropPayload) => void;
    send({ type: 'enter' });
    fireEvent.click(screen.getByText('toggle'));
    expect(unlisten).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
    act(() => first({ type: 'drop', paths: ['/late'] }));
    expect(onDrop).not.toHaveBeenCalled();

    fireEvent.click(screen.getByText('toggle'));
    await settle();
    expect(handlers).toHaveLength(2);
    send({ type: 'drop', paths: ['/again'] });
    expect(onDrop).toHaveBeenCalledWith('/again');
  });

  it('ends a subscription that is confirmed only after it was switched off', async () => {
    show();
    // Switched off before the confirmation's microtask has run.
    fireEvent.click(screen.getByText('toggle'));
    await settle();
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it('keeps working silently when the subscription fails', async () => {
    vi.mocked(listenDragDropEvents).mockImplementation(() => {
      throw new Error('no window');
    });
    show();
    await settle();
    expect(screen.getByTestId('location')).toHaveTextContent('/settings');
  });
});
