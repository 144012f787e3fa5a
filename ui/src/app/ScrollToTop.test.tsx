import { useNavigate } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render } from '../../test-utils/render';
import { ScrollToTop } from './ScrollToTop';

let navigate: ReturnType<typeof useNavigate> = () => {};
function Navigator() {
  navigate = useNavigate();
  return null;
}

let scrollTo: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  scrollTo = vi.spyOn(window, 'scrollTo').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

function go(to: string | number) {
  act(() => {
    if (typeof to === 'number') void navigate(to);
    else void navigate(to);
  });
}

describe('ScrollToTop', () => {
  it('leaves the first page where the document opened it', () => {
    render(<ScrollToTop />, { route: '/settings' });
    expect(scrollTo).not.toHaveBeenCalled();
  });

  it('starts every other page at the top, also on the way back', () => {
    render(
      <>
        <ScrollToTop />
        <Navigator />
      </>,
      { route: '/settings' },
    );
    go('/file');
    expect(scrollTo).toHaveBeenCalledTimes(1);
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 0, left: 0, behavior: 'instant' });
    go('/about');
    go(-1);
    expect(scrollTo).toHaveBeenCalledTimes(3);
  });

  it('keeps the offset when the path stays the same', () => {
    render(
      <>
        <ScrollToTop />
        <Navigator />
      </>,
      { route: '/file' },
    );
    go('/file');
    go('/file?again');
    expect(scrollTo).not.toHaveBeenCalled();
  });
});
